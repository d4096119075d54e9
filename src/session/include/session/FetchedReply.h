#pragma once
#include "mail/MailService.h"

#include <QByteArray>
#include <QString>

namespace kestrin::session {

/// A reply whose game file the scan wrote over the game file: the mail may go from the inbox
/// once that very file, at that path, has been loaded.
struct FetchedReply {
    mail::Reply reply;
    QString path;      ///< where the file was written
    QByteArray bytes;  ///< what was written there

    /// Whether the file at `loadedPath` is still the one written from the reply.
    bool wroteFileAt(const QString& loadedPath, const QByteArray& loadedBytes) const
    {
        return loadedPath == path && loadedBytes == bytes;
    }
};

}  // namespace kestrin::session
