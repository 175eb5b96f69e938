/*
 * Shared helpers for the account window tests. A test builds an AccountClient, constructs a window
 * from its service and dialogs, and finds controls by object name through control(). fillIn then
 * writes a complete registration into the window, and waitUntilIdle runs the wait until the window
 * names no running task.
 */
#include <gtest/gtest.h>

#include "tests/account/AccountWindowFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "account/FormRegistrasi.h"
#include "tests/integration/ClientContext.h"
#include "tests/support/EventLoop.h"

namespace library::testing {

// The member order matters: dialogs is declared before service, so it is already constructed when
// makeClient receives it.
AccountClient::AccountClient(const std::string& baseUrl) : service(makeClient(dialogs, baseUrl)) {}

QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items.push_back(list->itemText(i));
    }
    return items;
}

void fillIn(const TFormRegistrasi& window, const RegistrationEntry& entry) {
    const auto setText = [&](const char* name, const std::string& text) {
        // A missing line edit is already recorded as a failure by control(), so it is skipped here
        // and the remaining fields are still filled.
        if (auto* const edit = control<QLineEdit>(window, name)) {
            edit->setText(QString::fromStdString(text));
        }
    };
    setText("edKotaLahir", "Yogyakarta");
    setText("edName", "Rina Pembaca");
    setText("edNoIdent", "3404015708900002");
    setText("edEmail", entry.email);
    setText("edFoto", entry.identityPhoto);
    setText("edFotoProfil", entry.profilePhoto);
    setText("edInstansi", "SMA Negeri 1");
    setText("edPass1", entry.password);
    setText("edPass2", entry.repeat);
    setText("edTelepon", "081298765432");
    control<QPlainTextEdit>(window, "edAlamat")
        ->setPlainText(QString::fromStdString(entry.address));
    control<QRadioButton>(window, "rdWanita")->setChecked(true);
    for (const char* name : {"cmbPekerjaan", "cmbPendidikan"}) {
        auto* const list = control<QComboBox>(window, name);
        // An empty list has no last item to pick and keeps its selection.
        if (list->count() > 0) {
            list->setCurrentIndex(list->count() - 1);
        }
    }
}

bool waitUntilIdle(const TFormRegistrasi& window) {
    return waitUntil([&] { return window.runningTaskName().empty(); });
}

}  // namespace library::testing
