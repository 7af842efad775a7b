// Projects made from random choices, for the round trip of the project file
// and of the device configuration: every text the documents hold (titles,
// media paths, start-up media, labels, message-pack names and texts, the
// revision) drawn from all of UTF-16, what XML cannot hold as it stands
// included, and compared field by field after the program read them back.
#pragma once

#include "xmloracle.h"

#include <string>

class TCalyraProjectFile;

namespace projectgen {

// A project as the program can hold it, its media under Folder (a project
// folder, so that media below it are written relative to it) or elsewhere.
// Message packs are carried by the project, with any texts.
void FillProject(TCalyraProjectFile &Project, const std::string &Folder, const xmloracle::Random &R);

// What Loaded holds differently from Original, empty when nothing. With
// DeviceFolder (the folder of a device configuration read back as a
// project), the media of the points of interest are expected where that
// configuration names them: below DeviceFolder, in the route's folder.
std::string Difference(TCalyraProjectFile &Original, TCalyraProjectFile &Loaded,
                       const std::string &DeviceFolder = std::string());

// Makes a project from R, saves it into Folder and opens it again, then
// exports its device configuration into Folder's "app" and opens that; the
// first difference met, empty when both read back as they were written.
// Folder must exist; the program folder should have no "Messages" folder, so
// that the packs the documents carry stay in the projects that read them.
std::string RoundTrip(const std::string &Folder, const xmloracle::Random &R);

}  // namespace projectgen
