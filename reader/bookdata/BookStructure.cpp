#include "reader/bookdata/BookStructure.h"

#include "reader/bookdata/PageTreeWalk.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <array>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace library {

namespace {

constexpr std::array<std::pair<BookFault, std::string_view>, 6> kWords{{
    {BookFault::None, "ok"},
    {BookFault::Empty, "empty"},
    {BookFault::NotPdf, "not-pdf"},
    {BookFault::Password, "password"},
    {BookFault::UnsupportedSecurity, "security"},
    {BookFault::Damaged, "damaged"},
}};

// A PDF header may follow some bytes of other matter; readers look within the first kilobyte.
bool hasPdfHeader(std::string_view bytes) {
    return bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos;
}

// Reads the objects of the page tree and the outline one at a time. qpdf parses every object of
// an object stream as soon as one of them is wanted: on a long book whose pages share their
// streams with thousands of link annotations that is most of the file, and most of the check's
// time. Here a compressed object is parsed alone from its stream's decompressed text; anything
// else is resolved by qpdf as usual.
class SingleObjects {
public:
    explicit SingleObjects(QPDF& file) : file_(file), xref_(file.getXRefTable()) {}

    // For the page tree: a page needs no parse, only to be told from a node. A dictionary whose
    // text holds no /Kids, spelt plainly or with # escapes, is a page; an empty dictionary
    // stands for it (the walk wants nothing else of a page).
    QPDFObjectHandle readNode(QPDFObjectHandle reference) {
        const std::string_view text = textOf(reference);
        if (text.data() == nullptr) {
            return reference;
        }
        const std::size_t start = text.find_first_not_of(" \t\r\n\f");
        const bool dictionary = start != std::string_view::npos && text.substr(start, 2) == "<<";
        if (dictionary && text.find("/Kids") == std::string_view::npos &&
            text.find('#') == std::string_view::npos) {
            return QPDFObjectHandle::newDictionary();
        }
        return parsed(text);
    }

    QPDFObjectHandle read(QPDFObjectHandle reference) {
        const std::string_view text = textOf(reference);
        return text.data() == nullptr ? reference : parsed(text);
    }

private:
    QPDFObjectHandle parsed(std::string_view text) {
        return QPDFObjectHandle::parse(&file_, std::string(text), "object in a stream");
    }

    // The object's text in its stream; no text (a null data pointer) when the object is not in
    // one, or not where the table says, which qpdf then sorts out itself.
    std::string_view textOf(QPDFObjectHandle reference) {
        const auto entry = xref_.find(reference.getObjGen());
        if (entry == xref_.end() || entry->second.getType() != 2) {
            return {};
        }
        const Stream& stream = streamNumbered(entry->second.getObjStreamNumber());
        const auto index = static_cast<std::size_t>(entry->second.getObjStreamIndex());
        if (index >= stream.ids.size() || stream.ids[index] != reference.getObjectID()) {
            return {};
        }
        const std::size_t start = stream.starts[index];
        const std::size_t end =
            index + 1 < stream.starts.size() ? stream.starts[index + 1] : stream.text.size();
        return stream.text.substr(start, end - start);
    }

    struct Stream {
        std::shared_ptr<Buffer> data;
        std::string_view text;  // in data
        std::vector<int> ids;
        std::vector<std::size_t> starts;  // in text, in the stream's order
    };

    const Stream& streamNumbered(int number) {
        const auto known = streams_.find(number);
        if (known != streams_.end()) {
            return known->second;
        }
        QPDFObjectHandle object = file_.getObjectByID(number, 0);
        if (!object.isStream()) {
            throw std::runtime_error("no object stream");
        }
        QPDFObjectHandle dictionary = object.getDict();
        QPDFObjectHandle count = dictionary.getKey("/N");
        QPDFObjectHandle first = dictionary.getKey("/First");
        if (!count.isInteger() || !first.isInteger()) {
            throw std::runtime_error("an object stream without its counts");
        }
        const std::shared_ptr<Buffer> data = object.getStreamData(qpdf_dl_generalized);
        Stream stream;
        stream.data = data;
        stream.text =
            std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        const long long objects = count.getIntValue();
        const long long offset = first.getIntValue();
        if (objects < 0 || offset < 0 || offset > static_cast<long long>(stream.text.size()) ||
            objects > offset) {
            throw std::runtime_error("an object stream's counts out of its bounds");
        }
        // The header: pairs of object number and offset from /First, in increasing order.
        const std::string header(stream.text.substr(0, static_cast<std::size_t>(offset)));
        const char* cursor = header.c_str();
        std::size_t previous = 0;
        for (long long read = 0; read < objects; ++read) {
            char* end = nullptr;
            const long id = std::strtol(cursor, &end, 10);
            const char* const afterId = end;
            const long long at = std::strtoll(afterId, &end, 10);
            if (afterId == cursor || end == afterId || id <= 0 ||
                id > std::numeric_limits<int>::max() || at < 0 ||
                at > static_cast<long long>(stream.text.size()) - offset) {
                throw std::runtime_error("an object stream's header unreadable");
            }
            const auto start = static_cast<std::size_t>(offset + at);
            if (start < previous) {
                throw std::runtime_error("an object stream's offsets out of order");
            }
            stream.ids.push_back(static_cast<int>(id));
            stream.starts.push_back(start);
            previous = start;
            cursor = end;
        }
        return streams_.emplace(number, std::move(stream)).first->second;
    }

    QPDF& file_;
    std::map<QPDFObjGen, QPDFXRefEntry> xref_;
    std::map<int, Stream> streams_;
};

}  // namespace

std::string_view bookFaultWord(BookFault fault) {
    for (const auto& [known, word] : kWords) {
        if (known == fault) {
            return word;
        }
    }
    return "damaged";
}

BookFault bookFaultOfWord(std::string_view word) {
    for (const auto& [fault, known] : kWords) {
        if (known == word) {
            return fault;
        }
    }
    return BookFault::Damaged;
}

BookFault structureFault(const char* data, std::size_t size) {
    QPDF file;
    return structureFault(file, data, size);
}

BookFault structureFault(QPDF& file, const char* data, std::size_t size) {
    if (size == 0) {
        return BookFault::Empty;
    }
    if (!hasPdfHeader(std::string_view(data, size))) {
        return BookFault::NotPdf;
    }
    file.setSuppressWarnings(true);
    try {
        file.processMemoryFile("book", data, size);
    } catch (const QPDFExc& failure) {
        // Opening is where the file's security is met.
        switch (failure.getErrorCode()) {
            case qpdf_e_password:
                return BookFault::Password;
            case qpdf_e_unsupported:
                return BookFault::UnsupportedSecurity;
            default:
                return BookFault::Damaged;
        }
    } catch (const std::exception&) {
        return BookFault::Damaged;
    }
    try {
        SingleObjects objects(file);
        const ObjectReader readNode = [&objects](QPDFObjectHandle reference) {
            return objects.readNode(reference);
        };
        const ObjectReader read = [&objects](QPDFObjectHandle reference) {
            return objects.read(reference);
        };
        const WalkEnd pages = walkPageTree(
            file, [](QPDFObjectHandle, const std::vector<QPDFObjectHandle>&) {}, readNode);
        const bool whole = pages == WalkEnd::Whole &&
                           walkOutline(
                               file, [](QPDFObjectHandle, int) {}, read) == WalkEnd::Whole;
        return whole ? BookFault::None : BookFault::Damaged;
    } catch (const std::exception&) {
        return BookFault::Damaged;  // qpdf's, or memory past the limit
    }
}

}  // namespace library
