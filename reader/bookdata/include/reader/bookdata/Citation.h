#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <string>

#include "reader/bookdata/DetailBook.h"

namespace library {

using Json = nlohmann::ordered_json;

// The department whose books are recorded but never put on the clipboard.
inline constexpr const char* kJournalDept = "JURNAL";

// The subtractive Roman numeral in capitals; "" for 0 (and below).
std::string IntToRoman(int number);

// The label of the page the page box shows as pageNumber (index + 1): the front pages, the first
// halaman_romawi of them, in Roman numerals; the pages after them counted again from 1.
std::string pageLabel(int pageNumber, int halaman_romawi);

// The passage from the texts of the selection's lines, in reading order: one space between two
// lines, none after a line that already ends in white space; empty lines add nothing.
QString joinPassageLines(const QStringList& lines);

// The citation block for the clipboard: six lines joined by CR LF, no line break at the end.
QString citationBlock(const TDetailBook& book, const std::string& label, const QString& passage);

// Records the passage in the copied-text document unless an entry with the same label and text is
// there already; true when it was added.
bool addCopiedText(Json& document, const std::string& label, const std::string& passage);

}  // namespace library
