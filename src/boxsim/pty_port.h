#pragma once
// One simulated serial port: a pseudo-terminal whose slave side the program opens as if it were
// the box's USB serial port. Both sides are raw (no echo, no line editing, no CR/LF changes).
//
// We keep a slave descriptor of our own open for as long as the port lives: a master whose slave
// has never been opened (or was closed by the program) reports a hang-up on every poll, which
// would spin our loop.
#include <string>

#include "common/result.h"
#include "platform/unique_fd.h"

namespace tvk::boxsim {

class PtyPort {
  public:
    PtyPort() = default;
    static Result<PtyPort> Open();

    bool valid() const { return master_.valid(); }
    int master() const { return master_.get(); }  // non-blocking
    const std::string& slavePath() const { return slavePath_; }
    // The program's end sees a hang-up once it reads again.
    void Close();

  private:
    UniqueFd master_;
    UniqueFd slaveHold_;
    std::string slavePath_;
};

// Points `link` at `target`, replacing what was there in one step (a new symlink renamed over
// the old one), so a watcher sees one "moved in" event and never a missing link.
Result<bool> PointLink(const std::string& link, const std::string& target);
void RemoveLink(const std::string& link);

}  // namespace tvk::boxsim
