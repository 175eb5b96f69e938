#include "reader/bookdata/BookOutline.h"

#include <QModelIndex>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <set>

#include "reader/bookdata/PageTreeWalk.h"

#include <qpdf/QPDFNameTreeObjectHelper.hh>

namespace library {

namespace {

QString shownTitle(const QString& raw) {
    // Titles often carry the line breaks of a heading set on two lines.
    const QString title = raw.simplified();
    return title.isEmpty() ? QStringLiteral("(tanpa judul)") : title;
}

std::vector<OutlineEntry> readLevel(const QPdfBookmarkModel& model, const QModelIndex& parent,
                                    int level, int pageCount) {
    std::vector<OutlineEntry> entries;
    const int rows = model.rowCount(parent);
    entries.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows && level < BookLimits::deepestOutline; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        OutlineEntry entry;
        entry.title = shownTitle(model.data(index, int(QPdfBookmarkModel::Role::Title)).toString());
        const QVariant page = model.data(index, int(QPdfBookmarkModel::Role::Page));
        const int target = page.isValid() ? page.toInt() : -1;
        entry.page = target >= 0 && target < pageCount ? target : -1;
        entry.level = level;
        entry.children = readLevel(model, index, level + 1, pageCount);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Deeper than any book nests its contents; a file nesting deeper is broken or hostile.
constexpr int kDeepestLevel = 64;

// The outline's objects in one file, read with qpdf.
class OutlineFile {
public:
    explicit OutlineFile(const QByteArray& pdf) {
        file_.setSuppressWarnings(true);
        file_.processMemoryFile("book", pdf.constData(), static_cast<size_t>(pdf.size()));
        QPDFObjectHandle root = file_.getRoot().getKey("/Pages");
        numberPages(true);
        QPDFObjectHandle count = root.isDictionary() ? root.getKey("/Count") : QPDFObjectHandle();
        if (!count.isInteger() || count.getIntValue() != pageCount_) {
            numberPages(false);
        }
    }

    // Within the walk's limits: an outline past them is read as far as they go.
    std::vector<OutlineEntry> entries() {
        std::vector<OutlineEntry> top;
        // The list each depth's next entry joins: the children of the last entry a level up.
        std::vector<std::vector<OutlineEntry>*> levels{&top};
        walkOutline(file_, [&](QPDFObjectHandle item, int depth) {
            levels.resize(static_cast<std::size_t>(depth) + 1);
            OutlineEntry entry;
            QPDFObjectHandle title = item.getKey("/Title");
            entry.title = shownTitle(title.isString() ? QString::fromStdString(title.getUTF8Value())
                                                      : QString());
            entry.page = pageOf(item);
            entry.level = depth;
            std::vector<OutlineEntry>& level = *levels.back();
            level.push_back(std::move(entry));
            levels.push_back(&level.back().children);
        });
        return top;
    }

private:
    // The page the entry leads to: its /Dest, else the destination of a go-to action.
    int pageOf(QPDFObjectHandle item) {
        QPDFObjectHandle dest = item.getKey("/Dest");
        if (dest.isNull()) {
            QPDFObjectHandle action = item.getKey("/A");
            if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo")) {
                dest = action.getKey("/D");
            }
        }
        dest = resolved(dest);
        if (dest.isDictionary()) {  // a named destination's dictionary form
            dest = dest.getKey("/D");
        }
        if (!dest.isArray() || dest.getArrayNItems() == 0) {
            return -1;
        }
        QPDFObjectHandle page = dest.getArrayItem(0);
        if (page.isIndirect()) {
            auto found = pages_.find(page.getObjGen());
            if (found == pages_.end() && quickly_) {
                numberPages(false);
                found = pages_.find(page.getObjGen());
            }
            return found == pages_.end() ? -1 : found->second;
        }
        // A bare number, as entries aimed at other files carry: a page of this book if it fits.
        if (page.isInteger()) {
            const long long number = page.getIntValue();
            return number >= 0 && number < pageCount_ ? static_cast<int>(number) : -1;
        }
        return -1;
    }

    // A destination given by name: in the catalog's /Dests dictionary (a name), or its /Names
    // tree of destinations (a string).
    QPDFObjectHandle resolved(QPDFObjectHandle dest) {
        if (dest.isName()) {
            QPDFObjectHandle dests = file_.getRoot().getKey("/Dests");
            return dests.isDictionary() ? dests.getKey(dest.getName()) : QPDFObjectHandle();
        }
        if (dest.isString()) {
            if (!namedDests_) {
                QPDFObjectHandle names = file_.getRoot().getKey("/Names");
                QPDFObjectHandle tree =
                    names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle();
                namedDests_ = std::make_unique<QPDFNameTreeObjectHelper>(
                    tree.isDictionary() ? tree : QPDFObjectHandle::newDictionary(), file_, false);
            }
            QPDFObjectHandle found;
            return namedDests_->findObject(dest.getUTF8Value(), found) ? found : QPDFObjectHandle();
        }
        return dest;
    }

    // Numbers the pages in the page tree's order. Quickly: a node whose count equals its number
    // of kids is taken to hold pages only, which are then numbered without being parsed (parsing
    // every page of a long book costs most of a second and ~150 MB). Where that guess fails, a
    // page does not turn up, or the tally misses the tree's count, the tree is numbered again
    // with every kid looked at.
    void numberPages(bool quickly) {
        quickly_ = quickly;
        pages_.clear();
        pageCount_ = 0;
        std::set<QPDFObjGen> nodes;
        numberKids(file_.getRoot().getKey("/Pages"), nodes, 0);
    }

    void numberKids(QPDFObjectHandle node, std::set<QPDFObjGen>& nodes, int depth) {
        if (!node.isDictionary() || depth > kDeepestLevel ||
            (node.isIndirect() && !nodes.insert(node.getObjGen()).second)) {
            return;
        }
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray()) {
            pages_.emplace(node.getObjGen(), pageCount_++);
            return;
        }
        std::vector<QPDFObjectHandle> items = kids.getArrayAsVector();
        QPDFObjectHandle count = node.getKey("/Count");
        if (quickly_ && count.isInteger() &&
            count.getIntValue() == static_cast<long long>(items.size())) {
            for (QPDFObjectHandle& kid : items) {
                pages_.emplace(kid.getObjGen(), pageCount_++);
            }
            return;
        }
        for (QPDFObjectHandle& kid : items) {
            numberKids(kid, nodes, depth + 1);
        }
    }

    QPDF file_;
    std::map<QPDFObjGen, int> pages_;
    long long pageCount_ = 0;
    bool quickly_ = true;
    std::unique_ptr<QPDFNameTreeObjectHelper> namedDests_;
};

}  // namespace

BookOutline BookOutline::read(const QByteArray& pdf) {
    BookOutline outline;
    try {
        OutlineFile file(pdf);
        outline.entries_ = file.entries();
    } catch (const std::exception&) {
        outline.entries_.clear();  // qpdf could not read the file: no outline to show
    }
    outline.index();
    return outline;
}

BookOutline BookOutline::read(QPdfDocument& document) {
    QPdfBookmarkModel model;
    model.setDocument(&document);
    BookOutline outline;
    outline.entries_ = readLevel(model, {}, 0, document.pageCount());
    outline.index();
    return outline;
}

void BookOutline::index() {
    targets_.clear();
    size_ = 0;
    std::vector<int> path;
    const auto walk = [&](const auto& self, const std::vector<OutlineEntry>& entries) -> void {
        for (std::size_t row = 0; row < entries.size(); ++row) {
            path.push_back(static_cast<int>(row));
            if (entries[row].page >= 0) {
                targets_.push_back({entries[row].page, size_, path});
            }
            ++size_;
            self(self, entries[row].children);
            path.pop_back();
        }
    };
    walk(walk, entries_);
    std::sort(targets_.begin(), targets_.end(), [](const Target& a, const Target& b) {
        return a.page != b.page ? a.page < b.page : a.order < b.order;
    });
}

std::vector<int> BookOutline::pathForPage(int page) const {
    const auto after =
        std::upper_bound(targets_.begin(), targets_.end(), page,
                         [](int wanted, const Target& target) { return wanted < target.page; });
    if (after == targets_.begin()) {
        return {};
    }
    return std::prev(after)->path;
}

const OutlineEntry* BookOutline::entryAt(const std::vector<int>& path) const {
    const std::vector<OutlineEntry>* level = &entries_;
    const OutlineEntry* entry = nullptr;
    for (const int row : path) {
        if (row < 0 || static_cast<std::size_t>(row) >= level->size()) {
            return nullptr;
        }
        entry = &(*level)[static_cast<std::size_t>(row)];
        level = &entry->children;
    }
    return entry;
}

}  // namespace library
