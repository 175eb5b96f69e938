#pragma once

namespace library {

class ReaderNavigation;
class TFormBookmark;

// The bookmark window follows the book in front of the reader, and its choices act on it.
void linkBookmarkWindow(TFormBookmark& window, ReaderNavigation& navigation);

}  // namespace library
