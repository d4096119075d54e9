#pragma once
#include <session/ChallengeWatch.h>

#include <QDialog>

class QPushButton;

namespace kestrin::window {

/// Asks what to do with a challenge found in the inbox: who challenges, from which address,
/// their message and the game's start time, all shown as plain text. A native dialog of the
/// desktop, modal over the main window; it decides nothing and returns the answer.
class ChallengeBox : public QDialog {
    Q_OBJECT
public:
    enum class Answer { Accept, Later, Decline };

    ChallengeBox(const session::ChallengeOffer& offer, QWidget* parent);

    /// Shows the box for `offer` until the player answers; closed or escaped, it is Later.
    static Answer ask(const session::ChallengeOffer& offer, QWidget* parent);
    /// The answer the box was closed with.
    Answer answer() const { return m_answer; }

private:
    QPushButton* answerButton(const QString& caption, const char* name, Answer answer);

    Answer m_answer = Answer::Later;
};

}  // namespace kestrin::window
