#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace quillet {

// The sentences a failed write shows the user: from the system's error number, and from the
// attributes that keep a file or folder from being changed whatever its permissions say.

// A native path as the user reads it, whole from the root.
QString shownPath(const QByteArray& nativePath);

// The user's login name, or the number where the system knows no name.
QString userName(uid_t user);

// Why the file cannot be changed where its own attributes (chattr +i, +a) or, failing that, its
// folder's are the cause; empty otherwise.
QString markingRefusal(const QByteArray& file, const QByteArray& folder);

// What went wrong creating, writing or renaming a file in `folder`, for a person to read.
QString describeWriteError(int error, const QByteArray& file, const QByteArray& folder);

// As describeWriteError(), for opening the file itself rather than making a new one in its folder.
QString describeFileError(int error, const QByteArray& file);

// True when this user may not write at `path`: the file itself where it is there, or its folder,
// which a safe save writes in too. False where the question has another answer, such as a folder
// that is not there or a folder in the file's place.
bool writingRefused(const QString& path);

} // namespace quillet
