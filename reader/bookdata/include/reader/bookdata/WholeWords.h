#pragma once

#include <QStringView>
#include <QVector>

namespace library {

struct TextRange {
    int start = 0;
    int length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// Every occurrence of the word in the text, ignoring case (Unicode simple case folding, so "É"
// finds "é"), that stands as a whole word: neither neighbour is a letter, digit or combining mark.
// Occurrences do not overlap; an empty word finds nothing.
QVector<TextRange> findWholeWords(QStringView text, QStringView word);

}  // namespace library
