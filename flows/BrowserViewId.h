#pragma once

#include <array>

namespace library {

// The seven stacked browser views of the main window, one per kind of catalogue page.
enum class BrowserViewId {
    Chromium1,
    Chromium2,
    Chromium3,
    Chromium4,
    Chromium5,
    Chromium6,
    Chromium7
};

inline constexpr std::array kAllBrowserViews{BrowserViewId::Chromium1, BrowserViewId::Chromium2,
                                             BrowserViewId::Chromium3, BrowserViewId::Chromium4,
                                             BrowserViewId::Chromium5, BrowserViewId::Chromium6,
                                             BrowserViewId::Chromium7};

}  // namespace library
