/*
 * Finds the places where a word stands alone in a text, ignoring case. Each match is kept only if
 * no letter, number or mark touches it on either side.
 */
#include "reader/bookdata/WholeWords.h"

#include <QChar>

namespace library {

namespace {

bool isWordCharacter(char32_t c) {
    // Marks count, so "cafe" is not found where a combining accent follows its "e".
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// The character that ends just before position (a surrogate pair counts as one).
char32_t characterBefore(QStringView text, qsizetype position) {
    const QChar last = text[position - 1];
    if (last.isLowSurrogate() && position >= 2 && text[position - 2].isHighSurrogate()) {
        return QChar::surrogateToUcs4(text[position - 2], last);
    }
    return last.unicode();
}

// The character that starts at position.
char32_t characterAt(QStringView text, qsizetype position) {
    const QChar first = text[position];
    if (first.isHighSurrogate() && position + 1 < text.size() &&
        text[position + 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(first, text[position + 1]);
    }
    return first.unicode();
}

}  // namespace

QVector<TextRange> findWholeWords(QStringView text, QStringView word) {
    QVector<TextRange> found;
    if (word.isEmpty()) {
        return found;
    }
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0) {
            break;
        }
        const qsizetype end = at + word.size();
        // The edge tests come first because the helpers need a character on that side to read.
        const bool startsWord = at == 0 || !isWordCharacter(characterBefore(text, at));
        const bool endsWord = end == text.size() || !isWordCharacter(characterAt(text, end));
        if (startsWord && endsWord) {
            found.append({static_cast<int>(at), static_cast<int>(word.size())});
            from = end;
        } else {
            // A whole match may begin inside a rejected one: for "a a" in "ba a a", the match at 1
            // fails and the one at 3 succeeds.
            from = at + 1;
        }
    }
    return found;
}

}  // namespace library
