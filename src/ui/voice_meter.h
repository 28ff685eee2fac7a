#pragma once
// Beside each voice list's title: its mute and solo buttons and a level meter that shows the
// chip's attenuation of the voice while a tune plays.
#include <QWidget>

class QToolButton;

class VoiceMeter : public QWidget {
    Q_OBJECT
public:
    explicit VoiceMeter(QWidget* parent = nullptr);
    // 0 (silent) to 1 (full); repaints only on a change.
    void setLevel(float level);
    float level() const { return m_level; }
    QSize sizeHint() const override { return {36, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_level = 0;
};

class VoiceStrip : public QWidget {
    Q_OBJECT
public:
    // The strip of voice `voice` (0-based): "BoutonMuet1", "BoutonSolo1", "Niveau1" for voice 0.
    explicit VoiceStrip(int voice, QWidget* parent = nullptr);
    QToolButton* mute() const { return m_mute; }
    QToolButton* solo() const { return m_solo; }
    VoiceMeter* meter() const { return m_meter; }

private:
    QToolButton* m_mute;
    QToolButton* m_solo;
    VoiceMeter* m_meter;
};
