// The catalogue rows of the main window's dispatcher: the section detail, the category list and
// department switch, category and sub-category contents, and the three charts with their
// load-more messages. Going back to a list is a row of its own (addMessageRows).
#include "app/FormMain.h"
#include "flows/CategoryFlows.h"
#include "flows/ChartFlows.h"
#include "flows/SectionFlows.h"

namespace library {

namespace {

category_flows::ContentChoice contentChoiceOf(const ProcessMessage& message) {
    return {message.text(0), message.text(1), message.text(2), message.text(3)};
}

}  // namespace

void TFormMain::addCatalogueRows() {
    dispatcher_.addRow("homeDetail", [this](BrowserViewId, const ProcessMessage& message) {
        section_flows::homeDetail(*this, message.text(0), message.text(1));
    });

    dispatcher_.addRow("loadKategori", [this](BrowserViewId, const ProcessMessage&) {
        category_flows::loadKategori(*this);
    });
    // The department's name (argument 1) is not needed: the id selects it.
    dispatcher_.addRow("changeDept", [this](BrowserViewId, const ProcessMessage& message) {
        category_flows::changeDept(*this, message.text(0));
    });
    dispatcher_.addRow("kategoriKonten", [this](BrowserViewId, const ProcessMessage& message) {
        category_flows::kategoriKonten(*this, contentChoiceOf(message));
    });
    dispatcher_.addRow("subKategoriKonten", [this](BrowserViewId, const ProcessMessage& message) {
        category_flows::subKategoriKonten(*this, contentChoiceOf(message));
    });

    using chart_flows::ChartType;
    const std::pair<const char*, ChartType> firstPages[] = {{"topChart", ChartType::TopRead},
                                                            {"lastRead", ChartType::LastRead},
                                                            {"lastView", ChartType::LastView}};
    for (const auto& [name, type] : firstPages) {
        dispatcher_.addRow(name, [this, type = type](BrowserViewId, const ProcessMessage&) {
            chart_flows::firstPage(*this, type);
        });
    }
    const std::pair<const char*, ChartType> furtherPages[] = {
        {"loadMoreChart", ChartType::TopRead},
        {"loadMoreLastRead", ChartType::LastRead},
        {"loadMoreLastView", ChartType::LastView}};
    for (const auto& [name, type] : furtherPages) {
        dispatcher_.addRow(name, [this, type = type](BrowserViewId, const ProcessMessage& message) {
            chart_flows::furtherPage(*this, type, message.integer(0));
        });
    }
}

}  // namespace library
