#pragma once

#include "platform/files/filereader.h"

#include <QString>

namespace quillet {

// Whose files the program may take its own data from (settings, recovery copies) and write it
// into: a folder or file is trusted only when it belongs to the user the program runs as (or, where
// allowed, to root, whom every user trusts anyway) and no other user may write it. Anything else
// could be another user's way to read the user's text or to have the program write, as this user,
// into a file of the other's choosing.
enum class TrustedOwner { UserOnly, UserOrRoot };

struct OwnershipCheck
{
    enum class Verdict {
        Trusted,
        Missing,
        NotFolder,
        NotFile,
        Link,
        OtherOwner,
        OthersMayWrite,
        Unreadable
    } verdict
        = Verdict::Trusted;
    // Why it is not trusted, as the end of a sentence: "it belongs to another user (nobody)".
    QString reason;

    bool trusted() const { return verdict == Verdict::Trusted; }
};

// Checks the folder that `folder` names, links followed: whose it is and who may write in it.
OwnershipCheck checkOwnedFolder(const QString& folder, TrustedOwner owner);

// Checks an open file or folder by its descriptor.
OwnershipCheck checkOwnedDescriptor(int fd, TrustedOwner owner);

// Makes `folder` (and the folders above it that are missing) for the user alone, unless it is
// there; then checks it as checkOwnedFolder does with TrustedOwner::UserOnly. A folder that is the
// user's own but open to others is closed to them (mode 0700) rather than refused: nobody else's
// files are touched by that.
OwnershipCheck makePrivateFolder(const QString& folder);

// Reads a whole file as readWholeFile does, but only one that passes the check: links are
// followed and the file they end at is checked.
ReadResult readOwnedFile(const QString& path, TrustedOwner owner);

} // namespace quillet
