#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>

#include "service/FoliraLib.h"
#include "tests/support/RecordingDialogs.h"

namespace library {
class TFormRegistrasi;
}

namespace library::testing {

// A client service context for the base URL and the dialogs that record its windows' boxes.
struct AccountClient {
    explicit AccountClient(const std::string& baseUrl);

    RecordingDialogs dialogs;
    std::unique_ptr<TFoliraLib> service;
};

// The named control of the window; fails the test (and answers null) when there is none.
template <typename Control>
Control* control(const QWidget& window, const char* name) {
    auto* const found = window.findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QStringList itemsOf(const QComboBox* list);

// What a visitor types and picks; the region lists keep what the cascade selected.
struct RegistrationEntry {
    std::string email{};
    std::string password = "Rahasia123";
    std::string repeat = "Rahasia123";
    std::string identityPhoto{};
    std::string profilePhoto{};
    std::string address = "Jl. Malioboro 12";
};
void fillIn(const TFormRegistrasi& window, const RegistrationEntry& entry);

// Waits until no request of the window runs.
bool waitUntilIdle(const TFormRegistrasi& window);

}  // namespace library::testing
