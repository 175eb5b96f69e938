// The page generators of the service context: build the page from the cached answers, write it
// into the data folder and load it into the view. Failures end in the page's own error box.
#include <exception>

#include "pages/LoginPage.h"
#include "service/BrowserView.h"
#include "service/Dialogs.h"
#include "service/FoliraLib.h"
#include "service/PageFiles.h"

namespace library {

void TFoliraLib::renderLoginHtmlFile(IBrowserView& Chr) {
    try {
        if (!ClientJson) {
            throw std::runtime_error("no partner settings");
        }
        const std::string page = pages::renderLoginPage(*ClientJson, options_.baseUrl);
        page_files::write(DataPath_, pages::kLoginPageFile, page);
        Chr.load(page_files::url(DataPath_, pages::kLoginPageFile));
    } catch (const std::exception& failure) {
        dialogs_.error(std::string(pages::kLoginPageErrorTag) + failure.what());
    }
}

}  // namespace library
