#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vexa {

// The voice-note panel: a non-modal tool window beside the main window with the shown note's
// number and file, Play and Stop, the "implemented" box and the "hide audio points" box.
// Closing it only hides it. It shows and emits; the window decides what each action does.
class VoiceNotePanel : public QWidget
{
    Q_OBJECT
public:
    explicit VoiceNotePanel(QWidget *parent);

    // Number and file of the shown marker: null number shows "?", an empty file the
    // "not specified" text. Kept so a language change can re-set them.
    void showMarker(const QVariant &numero, const QString &fileAudio, bool implemented);
    // Sets the box without emitting its change.
    void setHideChecked(bool hide);
    void retranslate();

    QLabel *lbl_numero = nullptr;
    QLabel *lbl_file = nullptr;
    QPushButton *btn_play = nullptr;
    QPushButton *btn_stop = nullptr;
    QCheckBox *chk_implementato = nullptr;
    QCheckBox *chk_nascondi_audio = nullptr;

Q_SIGNALS:
    void playRequested();
    void stopRequested();
    void implementedChanged(bool implemented);
    void hideChanged(bool hide);

private:
    void fillLabels();

    QVariant m_numero;
    QString m_file;
};

} // namespace vexa
