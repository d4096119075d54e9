#pragma once
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

#include "mail/MailService.h"

#include <optional>

namespace kestrin::settings { class OptionsModel; }

namespace kestrin::window {

class IntervalTimer;
class TheGame;

/// The options pane: a borderless window that opens beside the main window's right edge. It
/// shows and edits the program's options model (which the moves and loads read), and holds
/// the mail service.
class TheOptions : public QWidget {
    Q_OBJECT
public:
    explicit TheOptions(TheGame& game);
    ~TheOptions() override;

    QRadioButton* sendModeButton(int i) const { return m_optSet1.at(static_cast<size_t>(i)); }
    QRadioButton* helpSwitchButton(int i) const { return m_optSet2.at(static_cast<size_t>(i)); }
    QRadioButton* gameStyleButton(int i) const { return m_optSet4.at(static_cast<size_t>(i)); }
    QCheckBox* scanBox() const { return m_chkScan; }
    QCheckBox* sleepBox() const { return m_chkSlp; }
    QCheckBox* autoPopUpBox() const { return m_chkAPop; }
    QLabel* addressCaption() const { return m_label3; }
    QLineEdit* opponentAddressEdit() const { return m_txtEmail; }
    QGroupBox* helpFrame() const { return m_frame1; }
    QGroupBox* gameStyleFrame() const { return m_fraGame; }
    QGroupBox* sendFrame() const { return m_frame2; }
    QGroupBox* mailingFrame() const { return m_frame3; }
    QLabel* aboutButton() const { return m_picAbout; }
    IntervalTimer* aboutAnimation() const { return m_timAbout; }
    /// Opens the "Mail account" dialog (the account the mail service signs on to).
    QToolButton* mailAccountButton() const { return m_btnMailAccount; }

    /// Whether the pane is open.
    bool isOpen() const { return m_open; }

    /// The mail service (sign-on and messages); null until mail is set up, when every
    /// identifier reads 0.
    mail::MailService* mailService() const { return m_mail; }
    void setMailService(mail::MailService* service) { m_mail = service; }
    /// The reply whose game file the scan put in place of the game file; the load that reads
    /// it deletes the reply from the inbox.
    std::optional<mail::Reply> fetchedReply;

    /// The Options button's click: opens the pane when it is closed, closes it when open.
    void toggle();

    /// Sleep and Auto Pop-up can be changed only while Scan is ticked (also start-up's rule).
    void scanChange();

    /// The about button's frames, 0 to 6; the animation runs forwards and back through them.
    const QPixmap& aboutFrame(int i) const;

signals:
    /// A button of a group became selected (by the user or by a change of the model); the
    /// index in its group.
    void sendModeClicked(int index);
    void helpSwitchClicked(int index);
    void gameStyleClicked(int index);
    void scanClicked();
    /// The player asked for the mail account dialog.
    void mailAccountRequested();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void bindToModel();
    /// Ticks every button and box as the model holds it, without running a click.
    void showModel();
    void place();
    void openAction();
    void closeAction();
    void gameStyleChange();
    void sendModeChange(int index);
    void helpSwitchChange();
    void advanceAboutAnimation();

    TheGame& m_game;
    settings::OptionsModel& m_model;
    std::array<QRadioButton*, 2> m_optSet1{};
    std::array<QRadioButton*, 2> m_optSet2{};
    std::array<QRadioButton*, 3> m_optSet4{};
    QCheckBox* m_chkScan;
    QCheckBox* m_chkSlp;
    QCheckBox* m_chkAPop;
    QLabel* m_label3;
    QLineEdit* m_txtEmail;
    QGroupBox* m_frame1;
    QGroupBox* m_fraGame;
    QGroupBox* m_frame2;
    QGroupBox* m_frame3;
    QLabel* m_picAbout;
    IntervalTimer* m_timAbout;
    QToolButton* m_btnMailAccount;
    mail::MailService* m_mail = nullptr;
    // Drawn when first needed: they take a font of their own, which cost every start several
    // milliseconds while the pane was still closed.
    mutable std::array<QPixmap, 7> m_aboutFrames;
    int m_aboutFrame = 0;
    bool m_aboutReverse = false;
    bool m_open = false;
    bool m_shownBefore = false;
};

}  // namespace kestrin::window
