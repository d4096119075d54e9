#pragma once
#include <QValidator>

namespace kestrin::window {

/// Keeps a line edit's text within a number of UTF-8 bytes, as a length limit does: what is
/// typed or pasted beyond the limit is refused, the text already there is never cut.
class ByteLimitValidator : public QValidator {
    Q_OBJECT
public:
    ByteLimitValidator(int maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    int m_maxBytes;
};

}  // namespace kestrin::window
