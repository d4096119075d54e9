/*
 * Turns an outgoing mail into MIME text and a received MIME text into the fields the game works
 * with, using GMime in both directions. buildMail assembles a message object and serialises it;
 * parseMail parses raw bytes into a ReceivedMail, which senderOf and gameFileOf then read.
 * mailboxAddress is the filter for addresses, and parseMail passes From and Reply-To through it as
 * well. Failures surface in two ways: parseMail and gameFileOf throw MailError, while
 * mailboxAddress and decodeSubject return an empty result. The only state kept between calls is
 * the flag that GMime has been initialised.
 */
#include "mail/MailMessage.h"

#include "mail/MailService.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <mutex>

namespace kestrin::mail {

namespace {

// Runs at the start of each function outside this namespace that uses GMime; the helpers here rely
// on their caller having done so. call_once lets several threads arrive together: one initialises,
// the others wait for it.
void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

/// g_object_unref on scope exit.
template <typename T>
struct GRef {
    T* p = nullptr;
    // Takes over the caller's reference without adding one, so wrap only objects we own. A
    // borrowed pointer, such as the one from g_mime_part_get_content, would be released once too
    // often.
    explicit GRef(T* obj) : p(obj) {}
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    // A copy would release the same reference a second time.
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    T* get() const { return p; }
};

// Takes ownership of a string GLib allocated and frees it with g_free; null becomes an empty
// string.
std::string takeGString(char* s)
{
    if (!s)
        return {};
    std::string out(s);
    g_free(s);
    return out;
}

std::string domainOf(const std::string& address)
{
    const auto at = address.rfind('@');
    return at == std::string::npos ? std::string("localhost") : address.substr(at + 1);
}

std::string lfOnly(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only directly before an LF, so "a\r\nb" becomes "a\nb" while a lone CR stays.
        // The bound check keeps a CR at the very end from looking past the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

bool endsWithKgm(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // Folds ASCII letters only, independent of the locale: 'K' (75) becomes 'k' (107), so
    // "GAME.KGM" matches.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return tail == ".kgm";
}

// Returns a message the caller must unref, or null when nothing could be parsed. Passing the size
// with the data lets NUL bytes through.
GMimeMessage* parseMessage(const std::string& raw)
{
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return g_mime_parser_construct_message(parser.get(), nullptr);
}

std::string partBytes(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GRef<GMimeStream> mem(g_mime_stream_mem_new());
    // Writing the wrapper out undoes the transfer encoding, so a base64 part arrives as its
    // original bytes.
    g_mime_data_wrapper_write_to_stream(content, mem.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    // The byte array belongs to the memory stream, so it is copied before the stream is released
    // on return.
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

/// The first mailbox of an address header, as a bare address fit for a reply.
std::string firstMailbox(InternetAddressList* list)
{
    const int count = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < count; ++i) {
        InternetAddress* ia = internet_address_list_get_address(list, i);
        if (!INTERNET_ADDRESS_IS_MAILBOX(ia))
            continue;  // a group: no one address to answer
        const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia));
        // The first mailbox decides even if it is unusable: the result is then empty and later
        // mailboxes are not tried. For Reply-To, that makes senderOf fall back to From.
        return addr ? mailboxAddress(addr).value_or(std::string()) : std::string();
    }
    return {};
}

}  // namespace

// Replaces each control character with one space, so the length stays the same: "a\r\nb" becomes
// "a" and "b" with two spaces between.
std::string withoutControlCharacters(std::string text)
{
    for (char& c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative, count as below 0x20
        // and be blanked.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            c = ' ';
    }
    return text;
}

std::optional<std::string> mailboxAddress(const std::string& text)
{
    initGMime();
    // Checked on the whole text before parsing. A NUL is refused here too, so c_str() below cannot
    // cut the text short.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
    InternetAddressList* list = internet_address_list_parse(nullptr, text.c_str());
    if (!list)
        return std::nullopt;
    GRef<InternetAddressList> hold(list);
    if (internet_address_list_length(list) != 1)
        return std::nullopt;
    InternetAddress* ia = internet_address_list_get_address(list, 0);
    if (!INTERNET_ADDRESS_IS_MAILBOX(ia))
        return std::nullopt;
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia));
    if (!addr)
        return std::nullopt;
    std::string out(addr);
    const auto at = out.find('@');
    // Needs exactly one '@' with something on both sides. For "ann@", at is 3 and at + 1 equals
    // the size of 4, so it is refused.
    if (at == std::string::npos || at == 0 || at + 1 >= out.size() || out.find('@', at + 1) != std::string::npos)
        return std::nullopt;
    // What goes into MAIL FROM / RCPT TO must not be able to end the command.
    for (unsigned char c : out)
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == '"' || c == '\\' || c == ',')
            return std::nullopt;
    return out;
}

// Returns the complete message with CRLF line ends. GMime objects take their own references when
// joined together, so each GRef drops just ours on return.
std::string buildMail(const OutgoingMail& mail)
{
    initGMime();
    GRef<GMimeMessage> msg(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(msg.get(), GMIME_ADDRESS_TYPE_FROM, "", mail.from.c_str());
    g_mime_message_add_mailbox(msg.get(), GMIME_ADDRESS_TYPE_TO, "", mail.to.c_str());
    g_mime_message_set_subject(msg.get(), mail.subject.c_str(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(msg.get(), now);
    // A GDateTime is not a GObject, so GRef cannot hold it.
    g_date_time_unref(now);
    std::string id = takeGString(g_mime_utils_generate_message_id(domainOf(mail.from).c_str()));
    g_mime_message_set_message_id(msg.get(), id.c_str());

    GRef<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
    g_mime_text_part_set_text(text.get(), mail.noteText.c_str());

    // The name alone decides whether a file is attached: with an empty name the attachment bytes
    // are ignored and the note is the whole body.
    if (mail.attachmentName.empty()) {
        g_mime_message_set_mime_part(msg.get(), GMIME_OBJECT(text.get()));
    } else {
        GRef<GMimePart> file(g_mime_part_new_with_type("application", "octet-stream"));
        g_mime_part_set_filename(file.get(), mail.attachmentName.c_str());
        GRef<GMimeStream> bytes(g_mime_stream_mem_new_with_buffer(mail.attachment.data(), mail.attachment.size()));
        GRef<GMimeDataWrapper> wrapper(
            g_mime_data_wrapper_new_with_stream(bytes.get(), GMIME_CONTENT_ENCODING_DEFAULT));
        g_mime_part_set_content(file.get(), wrapper.get());
        // The wrapper holds the bytes unencoded; base64 is applied when the message is written.
        // Without it the CRLF conversion below could alter binary data.
        g_mime_part_set_content_encoding(file.get(), GMIME_CONTENT_ENCODING_BASE64);

        GRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text.get()));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(file.get()));
        g_mime_message_set_mime_part(msg.get(), GMIME_OBJECT(mixed.get()));
    }

    GMimeFormatOptions* fo = g_mime_format_options_new();
    // SMTP requires CRLF line ends, whereas GMime would otherwise write the platform's own.
    g_mime_format_options_set_newline_format(fo, GMIME_NEWLINE_FORMAT_DOS);
    std::string out = takeGString(g_mime_object_to_string(GMIME_OBJECT(msg.get()), fo));
    g_mime_format_options_free(fo);
    return out;
}

std::string decodeSubject(const std::string& headerBlock)
{
    initGMime();
    std::string raw = headerBlock;
    // A header block alone ends without the empty line that closes the headers.
    raw += "\r\n\r\n";
    GMimeMessage* msg = parseMessage(raw);
    if (!msg)
        return {};
    GRef<GMimeMessage> hold(msg);
    const char* subject = g_mime_message_get_subject(msg);
    // The subject belongs to the message, so it is copied before hold releases it. A missing
    // subject and an unparsable block both give an empty string.
    return subject ? std::string(subject) : std::string();
}

// Fills what it finds and leaves the rest at its defaults: a missing subject, sender or game file
// is no error here. gameFileOf reports the missing file when somebody asks for it.
ReceivedMail parseMail(const std::string& raw)
{
    initGMime();
    GMimeMessage* msg = raw.empty() ? nullptr : parseMessage(raw);
    if (!msg)
        throw MailError(kInvalidMessage, "The message could not be read as a mail.");
    GRef<GMimeMessage> hold(msg);
    // A message without a single header line is not a mail but stray bytes.
    if (g_mime_header_list_get_count(g_mime_object_get_header_list(GMIME_OBJECT(msg))) == 0)
        throw MailError(kInvalidMessage, "The message has no mail headers.");

    ReceivedMail out;
    if (const char* s = g_mime_message_get_subject(msg))
        out.subject = s;
    out.from = firstMailbox(g_mime_message_get_from(msg));
    out.replyTo = firstMailbox(g_mime_message_get_reply_to(msg));
    if (GMimeObject* body = g_mime_message_get_body(msg); body && GMIME_IS_TEXT_PART(body)) {
        out.noteText = lfOnly(takeGString(g_mime_text_part_get_text(GMIME_TEXT_PART(body))));
    }

    GMimeObject* top = g_mime_message_get_mime_part(msg);
    if (top && GMIME_IS_PART(top)) {
        // A single-part message can itself be the game file.
        const char* name = g_mime_part_get_filename(GMIME_PART(top));
        // Each named part counts as an attachment, whatever its extension.
        if (name)
            ++out.attachments;
        if (name && endsWithKgm(name)) {
            out.gameFileName = name;
            out.gameFile = partBytes(GMIME_PART(top));
        }
    } else if (top) {
        GMimePartIter* iter = g_mime_part_iter_new(top);
        for (bool more = g_mime_part_iter_is_valid(iter); more; more = g_mime_part_iter_next(iter)) {
            GMimeObject* current = g_mime_part_iter_get_current(iter);
            if (!GMIME_IS_PART(current))
                continue;
            const char* name = g_mime_part_get_filename(GMIME_PART(current));
            if (name)
                ++out.attachments;
            // The first .kgm part wins; later ones are only counted. An unnamed note followed by
            // "a.kgm" and "b.kgm" gives two attachments and the file "a.kgm".
            if (name && endsWithKgm(name) && !out.gameFile) {
                out.gameFileName = name;
                out.gameFile = partBytes(GMIME_PART(current));
            }
        }
        g_mime_part_iter_free(iter);
    }
    return out;
}

// Refers into the given mail, so the result is valid only as long as that mail is.
const std::string& senderOf(const ReceivedMail& mail) { return mail.replyTo.empty() ? mail.from : mail.replyTo; }

// Checks presence and size, not content; both limits are inclusive. The result refers into the
// given mail. The attachment name comes from the sender, so control characters are blanked before
// it enters an error text.
const std::string& gameFileOf(const ReceivedMail& mail)
{
    if (!mail.gameFile)
        throw MailError(kAttachmentNotFound, "The message carries no Kestrin' game file.");
    const std::string& bytes = *mail.gameFile;
    if (bytes.size() > kMaxGameFileSize)
        throw MailError(kAttachmentTooLarge, "The attachment \"" + withoutControlCharacters(mail.gameFileName) +
                                                 "\" (" + std::to_string(bytes.size()) +
                                                 " bytes) is larger than a game file can be (" +
                                                 std::to_string(kMaxGameFileSize) + " bytes); it was not saved.");
    if (bytes.size() < kMinGameFileSize)
        throw MailError(kInvalidMessage, "The attachment \"" + withoutControlCharacters(mail.gameFileName) +
                                             "\" is not a whole game file (" + std::to_string(bytes.size()) +
                                             " bytes); it may have been damaged on the way.");
    return bytes;
}

}  // namespace kestrin::mail
