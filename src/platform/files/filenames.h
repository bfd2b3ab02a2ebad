#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillet {

// A file name as the system stores it (any bytes but '/' and zero) and as the program shows and
// passes it (a QString), without loss either way. Names in UTF-8 are read as UTF-8; each byte that
// is not part of valid UTF-8 becomes a lone UTF-16 unit from U+DC80 to U+DCFF, which no valid name
// gives and which turns back into the same byte. Such a name shows with a replacement mark in
// place of each odd byte, and still opens and saves the file it came from.
QString fileNameFromNative(QByteArrayView native);
QByteArray nativeFileName(const QString& name);

// The process's current folder, named as above; empty when it cannot be told.
QString currentFolderName();

// The folder part of a native path ("." for a bare name, "/" at the root) and its last part.
QByteArray nativeFolderOf(const QByteArray& path);
QByteArray nativeNameOf(const QByteArray& path);

} // namespace quillet
