#pragma once

#include <QStringList>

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

} // namespace vexa::cli
