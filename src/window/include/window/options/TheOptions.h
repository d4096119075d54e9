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

    QRadioButton* OptSet1(int i) const { return m_optSet1.at(static_cast<size_t>(i)); }
    QRadioButton* OptSet2(int i) const { return m_optSet2.at(static_cast<size_t>(i)); }
    QRadioButton* OptSet4(int i) const { return m_optSet4.at(static_cast<size_t>(i)); }
    QCheckBox* Chk_Scan() const { return m_chkScan; }
    QCheckBox* Chk_Slp() const { return m_chkSlp; }
    QCheckBox* Chk_APop() const { return m_chkAPop; }
    QLabel* Label3() const { return m_label3; }
    QLineEdit* Txt_Email() const { return m_txtEmail; }
    QGroupBox* Frame1() const { return m_frame1; }
    QGroupBox* fraGame() const { return m_fraGame; }
    QGroupBox* Frame2() const { return m_frame2; }
    QGroupBox* Frame3() const { return m_frame3; }
    QLabel* picAbout() const { return m_picAbout; }
    IntervalTimer* timAbout() const { return m_timAbout; }
    /// Opens the "Mail account" dialog (the account the mail service signs on to).
    QToolButton* Btn_MailAccount() const { return m_btnMailAccount; }

    /// 0 while the pane is closed, -1 while it is open.
    int16_t OptionsShown = 0;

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

    /// The about button's frames, Image1(0) to Image1(6), and where its animation stands.
    const QPixmap& Image1(int i) const;
    int AboutFrame = 0;
    bool AboutReverse = false;

signals:
    /// A button of a group became selected (by the user or by a change of the model); the
    /// index in its group.
    void OptSet1Click(int index);
    void OptSet2Click(int index);
    void OptSet4Click(int index);
    void Chk_ScanClick();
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
    void timAbout_Timer();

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
    bool m_shownBefore = false;
};

}  // namespace kestrin::window
