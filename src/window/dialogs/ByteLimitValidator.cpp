#include "window/dialogs/ByteLimitValidator.h"

namespace kestrin::window {

ByteLimitValidator::ByteLimitValidator(int maxBytes, QObject* parent) : QValidator(parent), m_maxBytes(maxBytes) {}

QValidator::State ByteLimitValidator::validate(QString& input, int& pos) const
{
    qsizetype excess = input.toUtf8().size() - m_maxBytes;
    // What was just typed or pasted ends at the cursor: drop its end, whole characters only,
    // until the text fits.
    while (excess > 0 && pos > 0) {
        const int len = pos >= 2 && input.at(pos - 1).isLowSurrogate() && input.at(pos - 2).isHighSurrogate() ? 2 : 1;
        excess -= input.mid(pos - len, len).toUtf8().size();
        input.remove(pos - len, len);
        pos -= len;
    }
    return excess > 0 ? Invalid : Acceptable;
}

}  // namespace kestrin::window
