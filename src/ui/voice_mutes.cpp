/*
 * Keeps a mute and a solo flag for each voice and turns them into one bit mask of the voices to
 * silence. A flag can be switched from the voice's strip or from a checkable menu item; both
 * routes end in show(), which stores the flag, brings the other control into line and emits
 * changed().
 */
#include "voice_mutes.h"

#include "voice_meter.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

using namespace sonorak;

VoiceMutes::VoiceMutes(const std::vector<VoiceStrip*>& strips, QObject* parent) : QObject(parent), m_strips(strips)
{
    // The strip's index is its voice number, so the strips must come in voice order.
    for (int v = 0; v < static_cast<int>(m_strips.size()); ++v) {
        VoiceStrip* strip = m_strips[static_cast<std::size_t>(v)];
        connect(strip->mute(), &QToolButton::toggled, this, [this, v](bool on) { setMute(v, on); });
        connect(strip->solo(), &QToolButton::toggled, this, [this, v](bool on) { setSolo(v, on); });
    }
}

void VoiceMutes::addMenu(QMenu* menu, QAction* before)
{
    // insertMenu() takes no ownership, so the parent given here is what deletes the submenu.
    QMenu* voices = new QMenu(QStringLiteral("Voix"), menu);
    voices->setObjectName("VoixLecture1");
    menu->insertMenu(before, voices);
    const auto addVoiceActions = [&](const QString& verb, const QString& name, void (VoiceMutes::*set)(int, bool),
                                     std::vector<QAction*>& actions) {
        for (int v = 0; v < kVoiceLists; ++v) {
            const QString who = v == kNoiseVoice ? QStringLiteral("le bruit") : QStringLiteral("la voix %1").arg(v + 1);
            QAction* action = voices->addAction(verb + who);
            action->setObjectName(name + QString::number(v + 1));
            action->setCheckable(true);
            connect(action, &QAction::toggled, this, [this, v, set](bool on) { (this->*set)(v, on); });
            // Pushed in voice order, because show() finds a voice's action by its index.
            actions.push_back(action);
        }
    };
    addVoiceActions(QStringLiteral("Couper "), "CouperVoix", &VoiceMutes::setMute, m_muteActions);
    voices->addSeparator();
    addVoiceActions(QStringLiteral("N'écouter que "), "SoloVoix", &VoiceMutes::setSolo, m_soloActions);
}

unsigned VoiceMutes::mutedVoices() const
{
    // Mute wins over solo: with voice 0 alone in solo, every bit but bit 0 is set, and muting
    // voice 0 too sets that one.
    const bool anySolo = std::find(m_solo.begin(), m_solo.end(), true) != m_solo.end();
    unsigned mask = 0;
    for (int v = 0; v < kVoiceLists; ++v)
        if (m_mute[static_cast<std::size_t>(v)] || (anySolo && !m_solo[static_cast<std::size_t>(v)]))
            mask |= 1u << v;
    return mask;
}

void VoiceMutes::setMute(int voice, bool on)
{
    show(m_mute, &VoiceStrip::mute, m_muteActions, voice, on);
}

void VoiceMutes::setSolo(int voice, bool on)
{
    show(m_solo, &VoiceStrip::solo, m_soloActions, voice, on);
}

void VoiceMutes::show(std::array<bool, kVoiceLists>& state, QToolButton* (VoiceStrip::*button)() const,
                      const std::vector<QAction*>& actions, int voice, bool on)
{
    const auto v = static_cast<std::size_t>(voice);
    // Stored before the controls change: setChecked() on a differing control emits toggled() and
    // re-enters here with the same value, where both soon agree and the recursion ends.
    state[v] = on;
    // The button and the menu show the same state; setting one that already shows it does nothing.
    (m_strips[v]->*button)()->setChecked(on);
    // The action lists are empty until addMenu() has run.
    if (v < actions.size())
        actions[v]->setChecked(on);
    // One click can emit this more than once, as the nested call emits it too.
    emit changed();
}
