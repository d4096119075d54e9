#pragma once
#include <QString>
#include <QTextDocument>

namespace kestrin::window {

/// A tool tip that shows `text` exactly as typed. Qt reads a tip that looks like markup as
/// markup, so such a text is escaped into a paragraph; any other text stays as it is.
inline QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace kestrin::window
