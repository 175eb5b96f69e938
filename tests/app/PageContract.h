#pragma once

// A generated page in a real view with the script bridge, and the messages its elements send:
// the base of the page-contract tests.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/ScriptBridge.h"
#include "service/FoliraLib.h"
#include "service/ServiceAnswer.h"
#include "tests/support/ClientContextAnswer.h"
#include "tests/support/EventLoop.h"
#include "tests/support/RecordingBrowserView.h"
#include "tests/support/RecordingDialogs.h"

namespace library {

// Readable failures: the name and the typed arguments.
inline void PrintTo(const ProcessMessage& message, std::ostream* out) {
    *out << message.name << "(";
    for (const TaskValue& argument : message.arguments) {
        if (const auto* text = std::get_if<std::string>(&argument)) {
            *out << "'" << *text << "' ";
        } else {
            *out << std::get<std::int32_t>(argument) << " ";
        }
    }
    *out << ")";
}

namespace testing {

inline ProcessMessage message(std::string name, std::vector<TaskValue> arguments = {}) {
    return {std::move(name), std::move(arguments)};
}

class PageContractTest : public ::testing::Test {
protected:
    explicit PageContractTest(ServiceOptions options = {}) : service{dialogs, std::move(options)} {
        // Every page's content policy must let all it does through: each refusal is kept.
        QWebEngineScript listener;
        listener.setName(QStringLiteral("policy-violations"));
        listener.setInjectionPoint(QWebEngineScript::DocumentCreation);
        listener.setWorldId(QWebEngineScript::MainWorld);
        listener.setSourceCode(QStringLiteral(
            "window.policyViolations = [];"
            "document.addEventListener('securitypolicyviolation', function (e) {"
            "  window.policyViolations.push(e.effectiveDirective + ' ' + e.blockedURI + ' ' +"
            "                               (e.sample || ''));"
            "});"));
        view.page()->scripts().insert(listener);
    }
    void TearDown() override {
        keepViolations();
        EXPECT_EQ(violations, expectedViolations) << "refused by a page's content policy";
    }

    // The refusals of the page shown since the last call, added to `violations`.
    void keepViolations() {
        if (view.url().isEmpty()) {
            return;
        }
        const QString shown = evaluate(
                                  "(function () { var v = (window.policyViolations || []);"
                                  " window.policyViolations = []; return v.join(' | '); })()")
                                  .toString();
        if (!shown.isEmpty()) {
            violations += shown.toStdString() + "\n";
        }
    }

    // Loads the page as the real view would; true once it has loaded.
    bool load(const QUrl& url) {
        keepViolations();
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        view.load(url);
        return waitUntil([&] { return !finished.isEmpty(); }, std::chrono::seconds(30)) &&
               finished.last().at(0).toBool();
    }
    // Loads the page the generator last loaded into its view.
    bool loadGenerated() {
        const std::string url = recorder.lastLoadedUrl();
        EXPECT_FALSE(url.empty());
        return load(QUrl(QString::fromStdString(url)));
    }
    // The value of a script expression in the page.
    QVariant evaluate(const QString& expression) {
        QVariant result;
        bool done = false;
        view.page()->runJavaScript(expression, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        waitUntil([&] { return done; });
        return result;
    }

    RecordingDialogs dialogs;
    TFoliraLib service;
    RecordingBrowserView recorder;
    QWebEngineView view;
    std::vector<ProcessMessage> received;
    std::string violations;          // what the policies refused, page by page
    std::string expectedViolations;  // what a test means them to refuse
    ScriptBridge bridge{view.page(), service.DataPath(),
                        [this](const ProcessMessage& m) { received.push_back(m); }};
};

}  // namespace testing
}  // namespace library
