// The page generators of the service context: build the page from the cached answers, write it
// into the data folder and load it into the view. Failures end in the page's own error box.
#include <exception>
#include <stdexcept>

#include "pages/HomePage.h"
#include "pages/LoginPage.h"
#include "service/BrowserView.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"
#include "service/PageFiles.h"

namespace library {

// Needs the partner settings that getClientJson stores. The file is written before the view is
// told to load it; an exception while building or writing skips the load and ends in the dialog.
void TFoliraLib::renderLoginHtmlFile(IBrowserView& Chr) {
    try {
        if (!ClientJson) {
            throw std::runtime_error("no partner settings");
        }
        const std::string page = pages::renderLoginPage(*ClientJson, options_.baseUrl);
        page_files::writePage(DataPath_, pages::kLoginPageFile, page);
        Chr.load(page_files::url(DataPath_, pages::kLoginPageFile));
    } catch (const std::exception& failure) {
        dialogs_.error(std::string(pages::kLoginPageErrorTag) + failure.what());
    }
}

// Page 1 builds the whole page from three stored answers. Another page number patches the home
// answer into the file already on disk, so page 1 must have been written before. HomeContentJson
// must be filled in both cases.
void TFoliraLib::renderHomeHtmlFile(IBrowserView& Chr, int Page, pages::LoadMoreButton button) {
    try {
        if (!HomeContentJson) {
            throw std::runtime_error("no home answer");
        }
        if (Page == 1) {
            if (!ClientJson || !BannerJson) {
                throw std::runtime_error(!ClientJson ? "no partner settings" : "no banner answer");
            }
            const std::string page =
                pages::renderHomePage(*ClientJson, *BannerJson, *HomeContentJson, options_.baseUrl,
                                      homeRenderCount_, button);
            page_files::writePage(DataPath_, pages::kHomePageFile, page);
            // The page above was built with the old count, so a count of 1 is seen by one written
            // page and then stays at 2. As this follows the write, a failed first attempt leaves
            // it at 1.
            if (homeRenderCount_ == 1) {
                homeRenderCount_ = 2;
            }
            Chr.load(page_files::url(DataPath_, pages::kHomePageFile));
        } else {
            const std::string patched =
                pages::patchHomePage(page_files::read(DataPath_, pages::kHomePageFile),
                                     *HomeContentJson, options_.baseUrl, button);
            page_files::writePage(DataPath_, pages::kHomePageFile, patched);
            // The address is unchanged, so a reload is enough to show the patched file.
            Chr.reload();
        }
    } catch (const std::exception& failure) {
        dialogs_.error(std::string(pages::kHomePageErrorTag) + failure.what());
    }
}

}  // namespace library
