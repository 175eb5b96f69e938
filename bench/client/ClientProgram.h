#pragma once

// The start every program that drives a whole client shares: the application, a reference
// service of its own, a client on a fresh data folder, logged in to its home page.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "bench/client/ClientDriver.h"
#include "bench/client/ReferenceService.h"

namespace library::bench {

struct ClientProgram {
    const char* name = "";
    // Its one argument names the folder the pictures go to.
    bool outputFolder = true;
    QStringList serviceArguments = {};  // faults, for example
    IDialogs* boxes = nullptr;          // the client's boxes; by default the driver's, which agree
    // False: the program goes through the login page itself.
    bool logIn = true;
};

struct ClientRun {
    ClientDriver& client;
    const ReferenceService& service;
    QString out;  // the output folder, when the program takes one
};

// Sets the client up as the program asks and runs the body in it: the body's exit code, 2 for
// wrong arguments, 1 when the home page did not come.
inline int runClientProgram(int argc, char** argv, const ClientProgram& program,
                            const std::function<int(ClientRun&)>& body) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (program.outputFolder && argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", program.name);
        return 2;
    }
    QTemporaryDir temp;
    ReferenceService service(program.serviceArguments);
    ClientDriver client(service.baseUrl(), temp.path().toStdString(), program.boxes);
    if (program.logIn &&
        (!client.startToLoginPage() || !client.loginToHomePage(kDemoEmail, kDemoPassword))) {
        std::fprintf(stderr, "no home page: %s\n", client.dialogs.last.c_str());
        return 1;
    }
    ClientRun run{client, service,
                  program.outputFolder ? QString::fromLocal8Bit(argv[1]) : QString()};
    return body(run);
}

}  // namespace library::bench
