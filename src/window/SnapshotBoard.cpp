#include "window/ImageControl.h"
#include "window/Tags.h"
#include "window/TheGame.h"

#include <QLabel>
#include <QLineEdit>

namespace kestrin::window {

void TheGame::SnapshotBoard()
{
    // Everything drawn live above the board stays out of the picture (the caller has hidden
    // the marker); the order matters to what repaints in between.
    m_lblTurn->hide();
    m_lblPlayer->hide();
    m_label1->hide();
    m_txtFilePath->hide();
    m_label2->hide();
    m_lblVer->hide();
    const bool sleepShown = isShown(m_lblSleep);
    m_lblSleep->hide();
    m_txtOpp->hide();
    m_txtYou->hide();
    m_pctMove->hide();
    m_red[0]->hide();
    m_blue[100]->hide();
    const bool helpShown = isShown(m_picHlp);
    m_picHlp->hide();
    m_picOpt->hide();

    setBackground(grab());

    m_txtFilePath->show();
    m_label2->show();
    m_lblVer->show();
    m_label1->show();
    m_lblPlayer->show();
    m_lblTurn->show();
    if (sleepShown)
        m_lblSleep->show();
    m_txtOpp->show();
    m_txtYou->show();
    m_pctMove->show();
    m_red[0]->show();
    m_blue[100]->show();
    if (helpShown)
        m_picHlp->show();
}

}  // namespace kestrin::window
