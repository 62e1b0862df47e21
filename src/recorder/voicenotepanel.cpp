/*
 * Builds the voice-note panel and keeps its texts in step with the shown marker and the language.
 * User actions leave as the panel's own signals, while values set from code are written with the
 * check boxes' signals blocked, so the two cannot be confused. The marker's number and file are
 * stored, because both showMarker and retranslate rebuild the labels from them through fillLabels.
 */
#include "recorder/voicenotepanel.h"

#include "common/boxtitle.h"
#include "common/catalogue.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vexa {

VoiceNotePanel::VoiceNotePanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("voiceNotePanel"));
    setMinimumWidth(300);
    auto *column = new QVBoxLayout(this);
    lbl_numero = new QLabel(this);
    lbl_file = new QLabel(this);
    lbl_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btn_play = new QPushButton(this);
    btn_stop = new QPushButton(this);
    chk_implementato = new QCheckBox(this);
    chk_nascondi_audio = new QCheckBox(this);
    // The casts give the braced list one element type, which the loop needs. The list's order is
    // the order on screen, top to bottom.
    for (QWidget *w : {static_cast<QWidget *>(lbl_numero), static_cast<QWidget *>(lbl_file),
                       static_cast<QWidget *>(btn_play), static_cast<QWidget *>(btn_stop),
                       static_cast<QWidget *>(chk_implementato), static_cast<QWidget *>(chk_nascondi_audio)})
        column->addWidget(w);
    // Signals are connected to signals, so the panel takes no action of its own on a click.
    connect(btn_play, &QPushButton::clicked, this, &VoiceNotePanel::playRequested);
    connect(btn_stop, &QPushButton::clicked, this, &VoiceNotePanel::stopRequested);
    connect(chk_implementato, &QCheckBox::toggled, this, &VoiceNotePanel::implementedChanged);
    connect(chk_nascondi_audio, &QCheckBox::toggled, this, &VoiceNotePanel::hideChanged);
    // Comes last because it writes to every widget created above.
    retranslate();
}

void VoiceNotePanel::showMarker(const QVariant &numero, const QString &fileAudio, bool implemented)
{
    // Stored before fillLabels, which reads these members and not the arguments.
    m_numero = numero;
    m_file = fileAudio;
    fillLabels();
    // Without the block, showing another marker would emit implementedChanged as if the user had
    // clicked the box. The block ends with the function.
    const QSignalBlocker block(chk_implementato);
    chk_implementato->setChecked(implemented);
}

void VoiceNotePanel::setHideChecked(bool hide)
{
    const QSignalBlocker block(chk_nascondi_audio);
    chk_nascondi_audio->setChecked(hide);
}

void VoiceNotePanel::retranslate()
{
    setWindowTitle(t(QStringLiteral("audio_panel.title")));
    // Wide enough for the title bar to show the title whole in every language.
    setMinimumWidth(qMax(300, title_bar_width(windowTitle(), font())));
    btn_play->setText(t(QStringLiteral("audio_panel.play")));
    btn_stop->setText(t(QStringLiteral("audio_panel.stop")));
    chk_implementato->setText(t(QStringLiteral("audio_panel.implemented")));
    chk_nascondi_audio->setText(t(QStringLiteral("audio.hide_indicators")));
    // These two labels mix translated text with the marker's values, so they are rebuilt from the
    // stored members.
    fillLabels();
}

void VoiceNotePanel::fillLabels()
{
    // The number is invalid until the first showMarker, so the texts set by the constructor show
    // "?" and the missing-file wording.
    const QString number = m_numero.isValid() ? m_numero.toString() : QStringLiteral("?");
    lbl_numero->setText(t(QStringLiteral("audio_panel.note"), {{QStringLiteral("number"), number}}));
    lbl_file->setText(m_file.isEmpty()
                          ? t(QStringLiteral("audio_panel.missing_filename"))
                          : t(QStringLiteral("audio_panel.file"), {{QStringLiteral("filename"), m_file}}));
}

} // namespace vexa
