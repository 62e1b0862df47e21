// Entries every desktop editor has beside the roadbook's own menus: File ▸ New roadbook, an Edit
// menu holding Undo and Redo, the hints on greyed track entries, and the box shown when no
// program opens a guide, a viewer's address or a file.
#include "app/mainwindow.h"

#include "common/catalogue.h"
#include "common/desktopopen.h"
#include "common/dialogs.h"
#include "track/trackmath.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>

namespace vexa {

namespace {

// Shows the status hint of a greyed entry under the mouse: a menu announces the hover of
// enabled entries only.
class GreyedHintFilter : public QObject
{
public:
    GreyedHintFilter(QMenu *menu, std::function<void(const QString &)> show)
        : QObject(menu), m_menu(menu), m_show(std::move(show))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_menu && event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(event);
            QAction *a = m_menu->actionAt(move->position().toPoint());
            if (a != m_last) {
                m_last = a;
                if (a && !a->isEnabled() && !a->statusTip().isEmpty()) m_show(a->statusTip());
            }
        } else if (watched == m_menu && event->type() == QEvent::Hide) {
            m_last = nullptr;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMenu *m_menu;
    std::function<void(const QString &)> m_show;
    QAction *m_last = nullptr;
};

void setHint(QAction *action, const QString &hint)
{
    if (!action) return;
    // Only a greyed entry carries the hint: an enabled one speaks for itself.
    const QString text = action->isEnabled() ? QString() : hint;
    action->setToolTip(text);
    action->setStatusTip(text);
}

} // namespace

void MainWindow::_build_everyday_entries()
{
    if (menu_file) {
        act_nuovo_roadbook = new QAction(this);
        act_nuovo_roadbook->setShortcut(QKeySequence::New);
        menu_file->insertAction(act_apri_roadbook, act_nuovo_roadbook);
        connect(act_nuovo_roadbook, &QAction::triggered, this, &MainWindow::nuovo_roadbook);
    }
    // Where every editor keeps them, beside the ones in Edit points.
    // Owned by the menu bar like the other menus: the window's own child menus are its popups.
    menu_modifica = new QMenu(menuBar());
    menuBar()->insertMenu(menu_map ? menu_map->menuAction() : nullptr, menu_modifica);
    if (act_undo) menu_modifica->addAction(act_undo);
    if (act_redo) menu_modifica->addAction(act_redo);

    for (QMenu *menu : {menu_track, menu_edit_points, menu_print}) {
        if (!menu) continue;
        menu->setToolTipsVisible(true);
        menu->installEventFilter(
            new GreyedHintFilter(menu, [this](const QString &text) { show_status(text); }));
    }
}

void MainWindow::_retranslate_everyday()
{
    if (act_nuovo_roadbook) act_nuovo_roadbook->setText(t(QStringLiteral("menu.new_roadbook")));
    if (menu_modifica) menu_modifica->setTitle(t(QStringLiteral("menu.edit")));
    _update_track_hints();
}

void MainWindow::_update_track_hints()
{
    const int n = int(database_traccia.size());
    const QString loadFirst = t(QStringLiteral("hint.load_track_first"));
    for (QAction *a : {act_aggiungi_waypoint, act_muovi_punto, act_aggiungi_intermedio, act_aggiungi_su_linea,
                       act_cancella_punto, act_crea_pdf})
        setHint(a, n == 0 ? loadFirst : t(QStringLiteral("hint.more_points")));
    setHint(act_wp_to_tp, n == 0 ? loadFirst : t(QStringLiteral("hint.needs_note")));
    setHint(act_inverti_gpx, n == 0 ? loadFirst : t(QStringLiteral("hint.invert_needs_bare_track")));
    setHint(act_riduci_punti_rdp, n == 0                 ? loadFirst
                                  : file_modificato_flag ? t(QStringLiteral("hint.reduce_needs_fresh_track"))
                                                         : t(QStringLiteral("hint.more_points")));
}

void MainWindow::nuovo_roadbook()
{
    termina_muovi_punto();
    if (file_modificato_flag && !warning_chiudiSovrascrivi()) return;

    // The state of a fresh start: no track, no document, no source, the default logo.
    _close_voice_panel();
    setWindowTitle(QStringLiteral("Vexa Editor"));
    if (!_set_logo_from_path(default_logo_path)) {
        logo_pix = QPixmap();
        if (logo) logo->clear();
    }
    document->clear(default_logo_path);
    _discard_recovery_snapshot();
    show_status(QStringLiteral("Pronto"));
}

bool MainWindow::openUrl(const QUrl &url)
{
    bool opened = true;
    if (m_options.tryOpenUrl) {
        opened = m_options.tryOpenUrl(url);
    } else if (m_options.openUrl) {
        m_options.openUrl(url);
    } else {
        if (!desktop_opener) desktop_opener = new DesktopOpener(this);
        // A failure found later (no viewer for the file) gets the same box then.
        QPointer<MainWindow> self(this);
        opened = desktop_opener->open(url, [self, url] {
            if (self) self->_report_no_opener(url);
        });
    }
    if (!opened) _report_no_opener(url);
    return opened;
}

void MainWindow::_report_no_opener(const QUrl &url)
{
    QString program;
    QString where;
    QString key;
    if (url.isLocalFile()) {
        where = QFileInfo(url.toLocalFile()).absoluteFilePath();
        key = QStringLiteral("open_fail.file");
        const QString suffix = QFileInfo(where).suffix().toLower();
        if (suffix == QLatin1String("pdf"))
            program = t(QStringLiteral("open_fail.pdf_viewer"));
        else if (suffix == QLatin1String("kml"))
            program = t(QStringLiteral("open_fail.kml_viewer"));
        else
            program = t(QStringLiteral("open_fail.any_program"), {{QStringLiteral("ext"), suffix}});
    } else {
        where = url.toString();
        key = QStringLiteral("open_fail.address");
        program = t(QStringLiteral("open_fail.browser"));
    }
    dialogs().message(this, QMessageBox::Warning, t(QStringLiteral("open_fail.title")),
                      t(key, {{QStringLiteral("path"), where}, {QStringLiteral("program"), program}}));
}

} // namespace vexa
