#pragma once

#include <QStringList>

#include <memory>

class QCoreApplication;

// One entry point per vexa-cli command. Each receives the arguments after the command name
// and returns the process exit status (0 done, 1 failure reported, 2 usage error).
namespace vexa::cli {

int run_gpx_info(const QStringList &args);
int run_export_gpx(const QStringList &args);
int run_gpx_to_roadbook(const QStringList &args);
int run_roadbook_info(const QStringList &args);
int run_pack(const QStringList &args);
int run_openrally(const QStringList &args);
int run_recorder_info(const QStringList &args);
int run_recorder_to_roadbook(const QStringList &args);
int run_place_voice_notes(const QStringList &args);
int run_pdf(const QStringList &args);
int run_suggest_notes(const QStringList &args);
int run_openrally_to_roadbook(const QStringList &args);
int run_check(const QStringList &args);

// The application object: a GUI one on the offscreen platform for the commands that render
// the editor's widgets (pdf), a core one for the rest.
std::unique_ptr<QCoreApplication> make_application(int &argc, char **argv);

} // namespace vexa::cli
