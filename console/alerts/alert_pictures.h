// The 16 x 16 pictures of the alert windows, drawn for this program: the column headers of
// the alert list (a loudspeaker, an envelope, a note sheet, a program window), its cell
// pictures (a cross and a tick in a box) and the tabs of the action dialog.
#pragma once

#include <QIcon>

namespace cvd::alerts {

enum class AlertPicture { Speaker, Envelope, Note, Program, CrossBox, TickBox };

QIcon AlertIcon(AlertPicture picture);

}  // namespace cvd::alerts
