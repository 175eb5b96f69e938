// The book detail and search rows of the main window's dispatcher: the five messages that open a
// book's detail page from a list, and the catalogue search.
#include "app/FormMain.h"
#include "flows/DetailFlows.h"
#include "flows/SearchFlows.h"

namespace library {

void TFormMain::addDetailAndSearchRows() {
    for (const DetailMessage& detail : kDetailMessages) {
        dispatcher_.addRow(std::string(detail.name),
                           [this, &detail](BrowserViewId, const ProcessMessage& message) {
                               detailFlows_.open(detail, message.text(0));
                           });
    }
    // Keyword, filter label, result page (a new search from the header sends page 1).
    dispatcher_.addRow("searching", [this](BrowserViewId, const ProcessMessage& message) {
        searchFlows_.search(message.text(0), message.text(1), message.integer(2));
    });
}

}  // namespace library
