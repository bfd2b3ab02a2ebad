/*
 * Builds synthetic benchmark text from a fixed word list. Each generator seeds its own
 * QRandomGenerator with a fixed number, so every call with the same arguments gives the same text.
 * All three build on line(), which joins random words with single spaces until the text is long
 * enough and then cuts it to the exact length, possibly in the middle of a word.
 */
#include "documentgenerator.h"

#include <QRandomGenerator>
#include <QStringList>

namespace quillet {

namespace {

const QStringList Words { "lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
    "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna",
    "aliqua", "enim", "ad", "minim", "veniam", "quis", "nostrud", "exercitation" };

QString line(QRandomGenerator& random, int length)
{
    QString text;
    while (text.size() < length) {
        if (!text.isEmpty())
            text += u' ';
        text += Words[random.bounded(int(Words.size()))];
    }
    text.truncate(length);
    return text;
}

} // namespace

QString generateLines(qsizetype bytes)
{
    QRandomGenerator random(2026);
    QString text;
    text.reserve(bytes + 100);
    while (text.size() < bytes) {
        // Line lengths are 60 to 80 inclusive, each followed by CR LF. The loop stops only after
        // passing `bytes`, so the text can be up to one line plus its break longer than asked.
        text += line(random, 60 + random.bounded(21));
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString generateSingleLine(qsizetype bytes)
{
    QRandomGenerator random(7);
    QString text;
    text.reserve(bytes + 100);
    while (text.size() < bytes)
        text += line(random, 1000) + u' ';
    text.truncate(bytes);
    return text;
}

QString generateWithWord(qsizetype length, const QString& word, int occurrences)
{
    QRandomGenerator random(11);
    // Each pass adds the word and `gap` characters of filler. For example, length 1000, a 6-letter
    // word and 10 occurrences give a gap of 94, so ten 100-character passes fill the text. The
    // filler's copies of the word's first letter become 'x', so the filler can never spell the
    // word, and dots pad any remainder.
    const qsizetype gap = length / occurrences - word.size();
    QString text;
    text.reserve(length);
    while (text.size() + word.size() + gap <= length) {
        text += word;
        QString filler = line(random, int(gap));
        filler.replace(word.front(), u'x');
        text += filler;
    }
    while (text.size() < length)
        text += u'.';
    return text;
}

} // namespace quillet
