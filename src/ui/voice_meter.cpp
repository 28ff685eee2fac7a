/*
 * Draws a small level bar of fixed size and builds the row that sets it beside a mute and a solo
 * button. A level reaches the screen in two stages: setLevel stores it and requests a repaint, and
 * paintEvent later turns the stored value into a width. The strip connects no signals; it hands
 * out its widgets for others to wire up.
 */
#include "voice_meter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

VoiceMeter::VoiceMeter(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void VoiceMeter::setLevel(float level)
{
    if (level == m_level)
        return;
    m_level = level;
    // Only queues a repaint, so several changes before the event loop runs are drawn once, at the
    // last level.
    update();
}

void VoiceMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(40, 40, 40));
    // The border takes one pixel a side, leaving 34 of 36: level 0.5 lights 17, and 0.01 rounds to
    // 0 and draws nothing. The level must already lie within 0 to 1.
    const int lit = static_cast<int>(m_level * static_cast<float>(width() - 2) + 0.5f);
    if (lit > 0)
        painter.fillRect(QRect(1, 1, lit, height() - 2), m_level > 0.8f ? QColor(230, 160, 0) : QColor(0, 200, 0));
}

namespace {

QToolButton* smallButton(QWidget* parent, const QString& text, const QString& name, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(18, 16);
    return button;
}

} // namespace

VoiceStrip::VoiceStrip(int voice, QWidget* parent) : QWidget(parent)
{
    const QString number = QString::number(voice + 1);
    setObjectName("Voie" + number);
    // The fourth is the noise's.
    const QString who = voice == 3 ? QStringLiteral("le bruit") : QStringLiteral("la voix %1").arg(number);
    m_mute = smallButton(this, "M", "BoutonMuet" + number, QStringLiteral("Couper ") + who);
    m_solo = smallButton(this, "S", "BoutonSolo" + number, QStringLiteral("N'écouter que ") + who);
    m_meter = new VoiceMeter(this);
    m_meter->setObjectName("Niveau" + number);
    m_meter->setToolTip(voice == 3 ? QStringLiteral("Niveau du bruit") : QStringLiteral("Niveau de la voix %1").arg(number));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_mute);
    layout->addWidget(m_solo);
    layout->addWidget(m_meter);
}
