#include "window/app/GameWindow.h"
#include "window/dialogs/PlainText.h"
#include "window/dialogs/ByteLimitValidator.h"

#include "window/app/Activation.h"
#include "window/app/ChallengeOffers.h"
#include "window/app/AccessibleNames.h"
#include "window/app/KeyboardAccess.h"
#include "window/app/ProgramRequests.h"
#include "window/app/Startup.h"
#include "window/app/StatusPanel.h"
#include "window/app/Twips.h"
#include "window/app/WindowUtilities.h"
#include "window/board/Artwork.h"
#include "window/board/BoardView.h"
#include "window/board/LoadView.h"
#include "window/board/NewGames.h"
#include "window/dialogs/LocalGameDialog.h"
#include "window/dialogs/MailGameDialog.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/dialogs/QtPrompt.h"
#include "window/help/ContextHelp.h"
#include "window/options/OptionsPane.h"
#include "window/scan/GameReplyScan.h"
#include "session/ComputerTurn.h"
#include "session/ExitStep.h"
#include "session/MoveStep.h"
#include "session/MoveMailing.h"
#include "session/ReplyScan.h"
#include "window/tray/TrayPictures.h"
#include "window/tray/IconTray.h"
#include "window/tray/TrayPresenter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace kestrin::window {
namespace {

constexpr int kMaxMessageBytes = 126;  // what a record of the game file holds

// A label on a ground of its own colour. The ground is painted with the text rather than
// filled as the widget's background: a filled background makes the label opaque, and the board
// beneath it then paints through a clip of many pieces, which Qt copies span by span on threads
// of its own; this way the board paints as one rectangle.
class FilledLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter(this).fillRect(rect(), palette().window());
        QLabel::paintEvent(event);
    }
};

QLabel* label(const QString& name, const QString& text, const QRect& where, QWidget* parent,
              std::optional<QColor> ground = std::nullopt)
{
    QLabel* l = ground ? new FilledLabel(parent) : new QLabel(parent);
    // Names and messages come from game files: shown exactly as typed, never as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setObjectName(name);
    l->setGeometry(where);
    if (ground) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, *ground);
        l->setPalette(pal);
    }
    return l;
}

// The window's colours are set in palettes, not style sheets: a style sheet would bring the
// style sheet engine, its parser and a style per widget into every start for a few plain colours.
void setTextColor(QLabel* l, const QColor& text)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, text);
    l->setPalette(pal);
}

// Light text on black, a little in from the edges.
QLineEdit* textBox(const QString& name, const QRect& where, const QColor& text, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(where);
    box->setFrame(false);
    box->setTextMargins(2, 0, 2, 0);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Base, Qt::black);
    box->setPalette(pal);
    return box;
}

QPushButton* button(const QString& name, const QString& caption, const QRect& where, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(where);
    return b;
}

}  // namespace

GameWindow::GameWindow(std::unique_ptr<Prompt> prompt)
    // A normal window for task bars and switchers, without the desktop's frame: the drag bar moves it.
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_prompt(std::move(prompt)),
      m_newGame2([this] { return makeInvitation(); }), m_lclNewGame([this] { return makeLocalDialog(); }),
      m_newGame([this] { return makeMailDialog(); })
{
    if (!m_prompt)
        m_prompt = std::make_unique<QtPrompt>(this);
    setObjectName(QStringLiteral("TheGame"));
    setWindowTitle(QStringLiteral("Kestrin'"));
    setWindowIcon(programIcon());
    setFixedSize(px(7260), px(5520));
    setFont(artwork::panelFont());
    setPalette(artwork::panelPalette());

    m_icoTry = new IconTray(this);
    m_trayPictures = std::make_unique<TrayPictures>();
    m_tray = new TrayPresenter(*m_icoTry, *m_trayPictures, windowIcon(), *m_prompt, this);
    buildControls();
    m_help = new ContextHelp(*this, *m_controls.helpStrip, m_session.options());
    m_options = std::make_unique<OptionsPane>(*this, m_session, *m_controls.optionsStrip);
    buildFlows();
    connectDesktop(*this);
    setUpKeyboard(*this);
    describeForScreenReaders(*this);
}

GameWindow::~GameWindow()
{
    // The mailer and the reply scan go before the session.
    m_session.setMailMove({});
    m_session.setReplyScan(nullptr);
}

void GameWindow::buildFlows()
{
    // Mail set up, the session's runner mails the move.
    m_mail = std::make_unique<session::MoveMailing>(
        m_session, [this] { return m_session.mailRunner(); }, *m_prompt, *m_tray);
    m_session.setPrompt(m_prompt.get());
    m_loadView = new LoadView(m_controls, m_session, m_newGame2, *m_tray, this);
    // A won game shows in the tray, whichever way it was won.
    connect(&m_session, &session::GameSession::statusChanged, this, [this](game::StatusKind status) {
        if (status == game::StatusKind::Won)
            m_tray->show(TrayState::GameOver);
    });
    m_newGames = std::make_unique<NewGameFlow>(m_controls, m_session, *m_tray, m_newGame, m_lclNewGame, m_newGame2);
    connect(&m_session, &session::GameSession::gameStarted, this, [this] { m_newGames->showNewGame(); });
    connect(&m_session, &session::GameSession::newGameDialogWanted, this,
            [this](settings::GameStyle style) { m_newGames->showDialog(style); });
    // The window takes no input while the session holds it back.
    connect(&m_session, &session::GameSession::inputHeldChanged, this, [this](bool held) { setEnabled(!held); });
    m_exit = std::make_unique<session::ExitStep>(m_session, *m_tray);
    connect(&m_session, &session::GameSession::programMayEnd, this, &GameWindow::endProgram);
    m_replyScan = std::make_unique<scan::GameReplyScan>(scan::ScanWindowParts{
        *this, *m_controls.sleepLabel, m_session, *m_tray, *m_prompt, *m_options, *m_help,
        // The activation is made after the scan it watches: looked up only when the scan places the window.
        [this] { m_activation->setWindowPlaced(true); }, [this] { bringToFront(*this); }});
    m_activation = std::make_unique<Activation>(*this, *m_controls.newButton, m_session.model(), m_session.options(),
                                                *m_help, m_newGame2, m_replyScan->flow());
    m_session.setReplyScan(&m_replyScan->flow());
    m_challenges = std::make_unique<ChallengeOffers>(*this, m_session, m_replyScan->flow(), *m_icoTry, *m_prompt);
    // A saved move of a Mail game is mailed through the session's runner; its end starts the wait.
    m_session.setMailMove([this] { m_mail->start(); });
    connect(m_mail.get(), &session::MoveMailing::finished, &m_session, &session::GameSession::moveMailed);

    // The move is the session's: the window makes way for the board, asks for the address when
    // it is missing and shows the stone without the ring while the move is under way.
    session::MoveStep& move = m_session.moveStep();
    connect(&move, &session::MoveStep::moveAsked, this, [this] {
        if (m_options->isOpen())
            m_options->toggle();
    });
    connect(&move, &session::MoveStep::opponentAddressWanted, this, [this] {
        if (!m_options->isOpen())
            m_options->toggle();
    });
    connect(&move, &session::MoveStep::phaseChanged, m_controls.board, [this](session::MoveStep::Phase phase) {
        m_controls.board->setMoveUnderWay(phase == session::MoveStep::Phase::ShowingStone);
    });

    // The computer's turn is the session's: the window shows it thinking.
    session::ComputerTurn& computer = m_session.computerTurn();
    connect(&computer, &session::ComputerTurn::cellChosen, &m_session, &session::GameSession::playAt);
    connect(&computer, &session::ComputerTurn::busyChanged, this,
            [this](bool busy) { m_tray->show(busy ? TrayState::Thinking : TrayState::Plain); });
    // No ring while the computer thinks.
    connect(&computer, &session::ComputerTurn::thinkingChanged, m_controls.board, &BoardView::setMoveUnderWay);

    // While the computer thinks the board is not the player's: a click there does nothing.
    connect(m_controls.board, &BoardView::cellClicked, this, [this, &computer](game::Cell cell) {
        if (computer.thinking())
            return;
        m_tray->icon().setTrayFlag(true);
        m_session.playAt(cell);
    });
    // The hover ring has come to another cell: the context help is put away.
    connect(m_controls.board, &BoardView::markerMoved, m_help, &ContextHelp::putAway);
    buildActions();
}

session::ReplyScan& GameWindow::replyScan() const { return m_replyScan->flow(); }

MailGameDialog& GameWindow::mailGameDialog() const { return *m_newGame; }
LocalGameDialog& GameWindow::localGameDialog() const { return *m_lclNewGame; }
InvitationDialog& GameWindow::invitationDialog() const { return *m_newGame2; }

std::unique_ptr<InvitationDialog> GameWindow::makeInvitation()
{
    auto dialog = std::make_unique<InvitationDialog>(this);
    connect(dialog.get(), &InvitationDialog::answered, this,
            [this](const session::InvitationAnswer& answer) { m_newGames->acceptInvitation(answer); });
    connect(dialog.get(), &InvitationDialog::declined, this, [this] {
        m_newGames->declineInvitation();
        // A challenge found in the inbox has a challenger who may be told.
        m_challenges->invitationDeclined();
    });
    return dialog;
}

std::unique_ptr<LocalGameDialog> GameWindow::makeLocalDialog()
{
    auto dialog = std::make_unique<LocalGameDialog>(*this, [this] { return m_newGame2->background(); });
    connect(dialog.get(), &LocalGameDialog::gameRequested, this,
            [this](const session::LocalGameRequest& request) { m_session.startLocalGame(request); });
    connect(dialog.get(), &LocalGameDialog::cancelled, this, [this] { m_session.cancelNewGame(); });
    return dialog;
}

std::unique_ptr<MailGameDialog> GameWindow::makeMailDialog()
{
    auto dialog = std::make_unique<MailGameDialog>(*this, m_session.model(), m_session.options());
    connect(dialog.get(), &MailGameDialog::gameRequested, this,
            [this](const session::MailGameRequest& request) { m_session.startMailGame(request); });
    connect(dialog.get(), &MailGameDialog::cancelled, this, [this] { m_session.cancelNewGame(); });
    // As the Options button does.
    connect(dialog.get(), &MailGameDialog::optionsPaneWanted, this, [this] { m_options->toggle(); });
    if (m_presetOpponentAddress)
        dialog->opponentAddressEdit()->setText(*m_presetOpponentAddress);
    return dialog;
}

void GameWindow::presetOpponentAddress(const QString& address)
{
    if (m_newGame.made())
        m_newGame->opponentAddressEdit()->setText(address);
    else
        m_presetOpponentAddress = address;
}

void GameWindow::startUpWithArguments(const QStringList& arguments) { startUp(*this, arguments); }

void GameWindow::startUpWithArguments(const QStringList& arguments, std::unique_ptr<FileTypeWriter> fileType)
{
    startUp(*this, arguments, std::move(fileType));
}

void GameWindow::buildControls()
{
    // The board lies under every other control of the window and paints the game.
    m_controls.board = new BoardView(m_session.model(), this);

    m_controls.startTimeImage = label(QStringLiteral("Image1"), QString(), twipsRect(5820, 2475, 420, 420), this);

    const QColor grey(192, 192, 192);
    QFont bold = font();
    bold.setBold(true);
    m_controls.turnLabel =
        label(QStringLiteral("Lbl_Turn"), tr("Turn# 1"), twipsRect(4950, 2040, 2175, 210), this, grey);
    m_controls.turnLabel->setAlignment(Qt::AlignCenter);
    m_controls.turnLabel->setFont(bold);
    m_controls.turnLabel->hide();
    m_controls.playerLabel =
        label(QStringLiteral("Lbl_Player"), tr("It is Player 1s' turn"), twipsRect(4935, 3000, 2190, 360), this, grey);
    m_controls.playerLabel->setAlignment(Qt::AlignCenter);
    m_controls.playerLabel->setFont(bold);
    m_controls.playerLabel->hide();
    m_controls.statusLabel = label(QStringLiteral("Label1"), tr("The first player to get 5 in a row wins."),
                                   twipsRect(5115, 3360, 1905, 405), this, grey);
    m_controls.statusLabel->setWordWrap(true);
    m_controls.statusLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_controls.creditLabel =
        label(QStringLiteral("Label2"), tr("for Linux  by Ambrel"), twipsRect(4965, 1425, 2145, 210), this);
    m_controls.creditLabel->setAlignment(Qt::AlignCenter);
    m_controls.versionLabel = label(QStringLiteral("lbl_Ver"), QString(), twipsRect(4965, 1635, 2145, 210), this);
    m_controls.versionLabel->setAlignment(Qt::AlignCenter);
    // Black also while the window takes no input.
    for (QLabel* l : {m_controls.turnLabel, m_controls.playerLabel, m_controls.statusLabel, m_controls.creditLabel,
                      m_controls.versionLabel})
        setTextColor(l, Qt::black);

    // Beside the turn token, where no other words lie (under the rule it covered its last word).
    m_controls.sleepLabel =
        label(QStringLiteral("lblSleep"), QStringLiteral("Sleep"), twipsRect(6570, 2565, 480, 210), this);
    QFont link = font();
    link.setUnderline(true);
    m_controls.sleepLabel->setFont(link);
    m_controls.sleepLabel->resize(
        std::max(m_controls.sleepLabel->width(),
                 m_controls.sleepLabel->fontMetrics().horizontalAdvance(QStringLiteral("Sleep")) + 1),
        m_controls.sleepLabel->height());
    setTextColor(m_controls.sleepLabel, QColor(0, 0, 255));
    m_controls.sleepLabel->setCursor(Qt::PointingHandCursor);
    m_controls.sleepLabel->hide();

    m_controls.opponentMessage =
        textBox(QStringLiteral("Txt_Opp"), twipsRect(135, 4935, 6990, 225), QColor(255, 0, 0), this);
    m_controls.opponentMessage->setReadOnly(true);
    m_controls.opponentMessage->setText(tr("If you wish to send your opponent a message, type it below."));
    m_controls.yourMessage =
        textBox(QStringLiteral("Txt_You"), twipsRect(120, 5220, 7005, 210), QColor(120, 120, 255), this);
    // The message travels in one record of the game file: stop taking text when it is full.
    m_controls.yourMessage->setValidator(new ByteLimitValidator(kMaxMessageBytes, m_controls.yourMessage));
    // The message goes with the next move.
    connect(m_controls.yourMessage, &QLineEdit::textChanged, &m_session.model(), &game::GameModel::setOutgoingMessage);
    m_controls.filePath =
        textBox(QStringLiteral("Txt_FilePath"), twipsRect(5010, 3870, 1800, 225), QColor(Qt::yellow), this);
    // The box shows the session's game file and hands what the player types back to it.
    connect(m_controls.filePath, &QLineEdit::textChanged, &m_session, &session::GameSession::setGameFilePath);
    connect(&m_session, &session::GameSession::gameFilePathChanged, m_controls.filePath, [this](const QString& path) {
        if (m_controls.filePath->text() != path)
            m_controls.filePath->setText(path);
        m_controls.filePath->setToolTip(plainToolTip(path));
    });
    m_session.setGameFilePath(defaultSavePath());

    m_controls.exitButton = button(QStringLiteral("Btn_Exit"), tr("E&xit"), twipsRect(6135, 420, 915, 465), this);
    m_controls.newButton = button(QStringLiteral("Btn_New"), tr("&New"), twipsRect(6105, 4200, 945, 465), this);
    m_controls.loadButton = button(QStringLiteral("Btn_LoadGame"), tr("&Load"), twipsRect(5040, 4200, 930, 465), this);
    m_controls.optionsButton =
        button(QStringLiteral("Btn_Options"), tr("&Options"), twipsRect(4995, 435, 960, 450), this);
    m_controls.browseButton =
        button(QStringLiteral("btnBrowse"), QStringLiteral("..."), twipsRect(6810, 3870, 255, 225), this);
    m_controls.browseButton->setToolTip(tr("Browse for save file"));

    m_controls.dragBar = label(QStringLiteral("pctMove"), QString(), twipsRect(4965, 165, 2115, 105), this);
    m_controls.dragBar->setCursor(Qt::SizeAllCursor);

    m_controls.helpStrip = label(QStringLiteral("Pic_Hlp"), QString(), twipsRect(0, 5430, 7245, 240), this);
    // Its picture comes from the help window, the only thing that shows it.
    m_controls.helpStrip->hide();
    m_controls.optionsStrip = label(QStringLiteral("Pic_Opt"), QString(), twipsRect(7140, 0, 2310, 3270), this);
    m_controls.optionsStrip->hide();

    m_statusPanel = new StatusPanel(m_session, *m_controls.turnLabel, *m_controls.playerLabel, *m_controls.statusLabel,
                                    *m_controls.board, this);
}

void GameWindow::buildActions()
{
    GameActions& a = m_controls.actions;
    const auto action = [this](const QString& name, QPushButton* button, auto intent) {
        auto* act = new QAction(button->text(), this);
        act->setObjectName(name);
        connect(act, &QAction::triggered, this, intent);
        // The button shows the action: a click asks it, and it is enabled while the action is.
        connect(button, &QPushButton::clicked, act, &QAction::trigger);
        connect(act, &QAction::enabledChanged, button, &QPushButton::setEnabled);
        button->setEnabled(act->isEnabled());
        return act;
    };
    a.newGame = action(QStringLiteral("actNew"), m_controls.newButton, [this] { m_session.requestNewGame(); });
    a.load = action(QStringLiteral("actLoad"), m_controls.loadButton, [this] { m_session.load(); });
    a.options = action(QStringLiteral("actOptions"), m_controls.optionsButton, [this] { m_options->toggle(); });
    a.exit = action(QStringLiteral("actExit"), m_controls.exitButton, [this] { m_exit->request(*m_prompt); });
    a.browse = action(QStringLiteral("actBrowse"), m_controls.browseButton, [this] { browseForSaveFile(*this); });
    a.rules = new QAction(tr("Rules"), this);
    a.rules->setObjectName(QStringLiteral("actRules"));
    a.rules->setShortcut(QKeySequence::HelpContents);
    a.rules->setShortcutContext(Qt::WindowShortcut);
    connect(a.rules, &QAction::triggered, this, [this] { m_help->showRules(); });
    addAction(a.rules);

    // What may run now is the session's: the actions and the Sleep link only show it.
    const auto showCommands = [this](session::Commands commands) {
        const GameActions& actions = m_controls.actions;
        for (QAction* act : {actions.newGame, actions.load, actions.exit})
            act->setEnabled(commands.allows(*actions.commandOf(act)));
        m_controls.sleepLabel->setVisible(commands.allows(session::Command::Sleep));
    };
    connect(&m_session, &session::GameSession::commandsChanged, this, showCommands);
    showCommands(m_session.commands());
}

bool GameWindow::mayRun(const QAction* action) const
{
    const std::optional<session::Command> command = m_controls.actions.commandOf(action);
    return !command || m_session.commands().allows(*command);
}

void GameWindow::endProgram()
{
    m_tray->icon().remove();
    // Nothing more is to happen: no tick, no scan, no animation.
    m_replyScan->flow().stopTicking();
    m_tray->stopAnimations();
    m_options->stopAboutAnimation();
    if (m_programEnd) {
        m_programEnd();
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    QCoreApplication::exit(0);
}

}  // namespace kestrin::window
