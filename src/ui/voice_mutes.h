#pragma once
// Mute and solo per voice: the strip's "M" and "S" buttons beside each voice list's title and the
// "Voix" menu of "Lecture" show one state, and a voice is silent when muted, or when another is
// alone and it is not.
#include "editor/document.h"

#include <QObject>

#include <array>
#include <vector>

class QAction;
class QMenu;
class QToolButton;
class VoiceStrip;

class VoiceMutes : public QObject {
    Q_OBJECT
public:
    // Follows the buttons of `strips`, one per voice list.
    VoiceMutes(const std::vector<VoiceStrip*>& strips, QObject* parent);
    // Puts the "Voix" menu into `menu` before `before` (at its end when null): "Couper la voix 1"
    // .. "Couper le bruit", then "N'écouter que la voix 1" .. "N'écouter que le bruit".
    void addMenu(QMenu* menu, QAction* before);
    // The channels silenced (bit 0: voice 1).
    unsigned mutedVoices() const;

signals:
    // A voice was muted, unmuted, or alone or no longer.
    void changed();

private:
    void setMute(int voice, bool on);
    void setSolo(int voice, bool on);
    // Sets `voice`'s mute or solo to `on`, shown on its strip's `button` and in `actions`.
    void show(std::array<bool, sonorak::kVoiceLists>& state, QToolButton* (VoiceStrip::*button)() const,
              const std::vector<QAction*>& actions, int voice, bool on);

    std::vector<VoiceStrip*> m_strips;
    std::array<bool, sonorak::kVoiceLists> m_mute{}, m_solo{};
    std::vector<QAction*> m_muteActions, m_soloActions;
};
