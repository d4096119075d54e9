#pragma once
/// The client configuration that providers publish and the shared ISP database serves
/// ("clientConfig" version 1.1, as Thunderbird reads it), read into the settings Kestrin' uses.

#include "mail/setup/FoundServers.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrin::mail::setup {

/// A configuration larger than this is refused before it is read (and not downloaded further).
inline constexpr qint64 kMaxConfigBytes = 1024 * 1024;

struct ClientConfigResult {
    std::optional<FoundServers> servers;
    QString problem;  ///< why nothing usable was found, in words for the player
    /// The configuration named servers, but only plain (unencrypted) ones for a remote host.
    bool plainOnly = false;
};

/// Reads a configuration for `address`. Pure: no network. Hostile input (huge, malformed,
/// entity declarations, odd ports, plain connections to a remote host) gives a problem, never a
/// half-filled result.
ClientConfigResult parseClientConfig(const QByteArray& xml, const QString& address);

}  // namespace kestrin::mail::setup
