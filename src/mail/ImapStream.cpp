/*
 * Builds libetpan low-level streams on two drivers: one forwards calls to an inner stream but
 * turns its end of input into an error, the other serves a string from memory as a server's
 * output. Each driver function finds its state through the stream's data pointer. The outer stream
 * owns that state, and its free function releases both.
 */
#include "mail/ImapStream.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <cstring>

namespace kestrin::mail {

namespace {

mailstream_low* innerOf(mailstream_low* s) { return static_cast<mailstream_low*>(s->data); }

// A read of 0 bytes becomes -1, so the caller sees a closed connection as a failure: asked for
// 4096 bytes and given 0, this returns -1. A request for 0 bytes may still return 0.
ssize_t endRead(mailstream_low* s, void* buffer, size_t count)
{
    mailstream_low* inner = innerOf(s);
    const ssize_t n = inner->driver->mailstream_read(inner, buffer, count);
    return n == 0 && count > 0 ? -1 : n;
}
ssize_t endWrite(mailstream_low* s, const void* buffer, size_t count)
{
    mailstream_low* inner = innerOf(s);
    return inner->driver->mailstream_write(inner, buffer, count);
}
int endClose(mailstream_low* s) { return mailstream_low_close(innerOf(s)); }
int endFd(mailstream_low* s) { return mailstream_low_get_fd(innerOf(s)); }
void endFree(mailstream_low* s)
{
    // The inner stream goes first because innerOf reads s, which the next line releases.
    mailstream_low_free(innerOf(s));
    free(s);  // what mailstream_low_new allocated; libetpan leaves it to the driver
}
void endCancel(mailstream_low* s) { mailstream_low_cancel(innerOf(s)); }
struct mailstream_cancel* endGetCancel(mailstream_low* s) { return mailstream_low_get_cancel(innerOf(s)); }
carray* endChain(mailstream_low* s) { return mailstream_low_get_certificate_chain(innerOf(s)); }
int endSetupIdle(mailstream_low* s) { return mailstream_low_setup_idle(innerOf(s)); }
int endUnsetupIdle(mailstream_low* s) { return mailstream_low_unsetup_idle(innerOf(s)); }
int endInterruptIdle(mailstream_low* s) { return mailstream_low_interrupt_idle(innerOf(s)); }

mailstream_low_driver endReportingDriver = {
    endRead,      endWrite, endClose,     endFd,          endFree,          endCancel,
    endGetCancel, endChain, endSetupIdle, endUnsetupIdle, endInterruptIdle,
};

struct Memory {
    std::string input;
    // Never passes input.size(), or the unsigned subtraction in memoryRead would wrap. With 10
    // bytes and at 8, a request for 4 copies 2, and the next returns -1.
    std::size_t at = 0;
};
Memory* memoryOf(mailstream_low* s) { return static_cast<Memory*>(s->data); }
ssize_t memoryRead(mailstream_low* s, void* buffer, size_t count)
{
    Memory* m = memoryOf(s);
    const std::size_t n = std::min(count, m->input.size() - m->at);
    std::memcpy(buffer, m->input.data() + m->at, n);
    m->at += n;
    return n == 0 && count > 0 ? -1 : static_cast<ssize_t>(n);  // the end is the server gone
}
ssize_t memoryWrite(mailstream_low*, const void*, size_t count) { return static_cast<ssize_t>(count); }
int memoryClose(mailstream_low*) { return 0; }
int memoryFd(mailstream_low*) { return -1; }
void memoryFree(mailstream_low* s)
{
    delete memoryOf(s);
    free(s);
}
void memoryCancel(mailstream_low*) {}
struct mailstream_cancel* memoryGetCancel(mailstream_low*) { return nullptr; }
carray* memoryChain(mailstream_low*) { return nullptr; }
int memoryIdle(mailstream_low*) { return -1; }

mailstream_low_driver memoryDriver = {
    memoryRead,      memoryWrite, memoryClose, memoryFd,   memoryFree, memoryCancel,
    memoryGetCancel, memoryChain, memoryIdle,  memoryIdle, memoryIdle,
};

}  // namespace

_mailstream_low* endReportingStream(_mailstream_low* inner)
{
    if (!inner)
        return nullptr;
    // Ownership of inner moves here even on failure, when it is freed and null returned.
    mailstream_low* s = mailstream_low_new(inner, &endReportingDriver);
    if (!s)
        mailstream_low_free(inner);
    return s;
}

void setStreamTimeout(_mailstream_low* stream, long seconds)
{
    if (!stream)
        return;
    mailstream_low_set_timeout(stream, seconds);
    // The driver's address tells a wrapper from other streams, whose data innerOf must not cast.
    if (stream->driver == &endReportingDriver)
        mailstream_low_set_timeout(innerOf(stream), seconds);  // the one that waits
}

_mailstream* memoryStream(std::string input)
{
    auto* memory = new Memory{std::move(input)};
    mailstream_low* low = mailstream_low_new(memory, &memoryDriver);
    // Without a stream, memoryFree will not run, so the memory is deleted by hand.
    if (!low) {
        delete memory;
        return nullptr;
    }
    return mailstream_new(low, 8192);
}

}  // namespace kestrin::mail
