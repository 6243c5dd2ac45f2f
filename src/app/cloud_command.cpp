/*
 * Runs one cloud account flow from the command line. RunCloudCommand builds a loop, a printing
 * headless screen and a hub that has a cookie file of its own. It then hands the hub to
 * CommandLineFlow, which registers as the flow observer and starts the flow on the loop's first
 * turn. Each step names the flow it waits for and what runs after it. The expected flow ending
 * well runs that continuation; ending badly quits the loop with 1.
 */
#include "app/cloud_command.h"

#include <unistd.h>

#include <cstdio>
#include <functional>

#include "app/cloud_account.h"
#include "app/headless_shell.h"
#include "app/hub.h"
#include "app/terminal_input.h"
#include "common/log.h"
#include "common/text.h"
#include "platform/paths.h"

namespace tvk {
namespace {

void Print(const std::u16string& text) {
    // Flushed at once, so a script reading a pipe gets each notice as soon as it is printed.
    std::printf("%s\n", U8(text).c_str());
    std::fflush(stdout);
}

// The headless screen, with every text the desktop would show printed as well.
class PrintingShell : public HeadlessShell {
  public:
    // Routes the headless cloud screen's texts through Print, next to the notices printed below.
    PrintingShell() { cloud().SetEcho(&Print); }
    void ShowNotice(const std::u16string& text) override {
        HeadlessShell::ShowNotice(text);
        Print(text);
    }
};

// Runs the flow's steps as the flows end; quits the loop with the outcome.
class CommandLineFlow {
  public:
    CommandLineFlow(const AppOptions& options, CMainWndUI& hub, LoopMessageLoop& loop)
        : options_(options), hub_(hub), cloud_(hub.Cloud()), loop_(loop) {
        // Set before any flow starts, so every flow end, including one inside the first call,
        // reaches OnDone.
        cloud_.SetFlowObserver([this](CloudFlow flow, bool ok) { OnDone(flow, ok); });
    }

    void Start() {
        const std::string& action = *options_.cloudAction;
        if (action == "check-update") {
            Expect(CloudFlow::kVersionCheck, [this] { Finish(true); });
            // `manual` is true, so a check that finds nothing newer is still shown and printed.
            cloud_.CheckVersion(true);
        } else if (action == "register") {
            Register();
        } else if (action == "reset") {
            Reset();
        } else {
            // Every action not matched above logs in first. The last branch runs a restore for any
            // action other than "login" and "backup".
            LogIn([this, action] {
                if (action == "login") {
                    Finish(true);
                } else if (action == "backup") {
                    Expect(CloudFlow::kBackup, [this] { Finish(true); });
                    cloud_.Backup();
                } else {
                    Expect(CloudFlow::kRestore, [this] { Finish(true); });
                    cloud_.Restore();
                }
            });
        }
    }

  private:
    // Only one step waits at a time: a later Expect replaces both the flow and its continuation.
    void Expect(CloudFlow flow, std::function<void()> next) {
        expected_ = flow;
        next_ = std::move(next);
    }
    void OnDone(CloudFlow flow, bool ok) {
        // Reports of other flows are ignored, such as the code-sent flow while a log-in is
        // awaited, and so is any report after Finish.
        if (finished_ || flow != expected_)
            return;
        if (!ok) {
            Finish(false);
            return;
        }
        // next_ is cleared before the call, so the continuation can Expect the next step without
        // it being wiped. A repeated report of the same flow then finds nothing to run.
        auto next = std::exchange(next_, nullptr);
        if (next)
            next();
    }
    void Finish(bool ok) {
        finished_ = true;
        // The quit code becomes the value of loop.run() and so the command's exit status.
        loop_.quit(ok ? 0 : 1);
    }

    std::u16string Account() const { return U16(options_.account); }

    void LogIn(std::function<void()> then) {
        LoginForm form;
        form.acount = Account();
        form.password = U16(ReadSecretLine("Password: "));
        const CTvkAccount stored = hub_.Session().Find(form.acount);
        // The remember flag stays as the desktop left it; an empty line uses the remembered password.
        form.remember = stored.rmdpsd > 0;
        // Example: with rmdpsd 1, a stored password and an empty input line, `remembered` is true.
        // With rmdpsd 0, the empty password goes to Login's own checks.
        form.remembered = form.password.empty() && form.remember && !stored.password.empty();
        // Expect comes before Login because a flow can end inside the call, as Service does when
        // the address is unset.
        Expect(CloudFlow::kLogin, std::move(then));
        // The window is opened so the flow's tips have somewhere to go; SetTip writes nothing
        // while no window is open.
        cloud_.OpenAccountWindow(AccountPanel::kLogin);
        cloud_.Login(form);
    }

    // Once the service sent the code: it is read from stdin and `send` ends with the flow `last`.
    void AfterCode(CloudFlow last, std::function<void(std::u16string code)> send) {
        // Waits for the code-sent flow, then reads the code. It sets the final expectation before
        // sending, so an immediate end is still seen.
        Expect(CloudFlow::kCode, [this, last, send = std::move(send)] {
            const std::u16string code = U16(ReadInputLine("Verification code: "));
            Expect(last, [this] { Finish(true); });
            send(code);
        });
    }

    void Register() {
        RegisterForm form;
        form.phone = Account();
        form.nickname = U16(options_.nickname);
        // One input line fills both fields, so the confirmation always matches.
        form.password = form.confirm = U16(ReadSecretLine("Password: "));
        // The form is copied into the continuation; `mutable` lets the code be set on that copy.
        AfterCode(CloudFlow::kRegister, [this, form](std::u16string code) mutable {
            form.code = std::move(code);
            cloud_.Register(form);
        });
        cloud_.OpenAccountWindow(AccountPanel::kRegister);
        cloud_.RequestRegisterCode(form.phone);
    }

    void Reset() {
        ResetForm form;
        form.phone = Account();
        form.password = form.confirm = U16(ReadSecretLine("New password: "));
        AfterCode(CloudFlow::kReset, [this, form](std::u16string code) mutable {
            form.code = std::move(code);
            cloud_.ResetPassword(form);
        });
        cloud_.OpenAccountWindow(AccountPanel::kFindPassword1);
        cloud_.RequestResetCode(form.phone);
    }

    const AppOptions& options_;
    CMainWndUI& hub_;
    CloudAccount& cloud_;
    LoopMessageLoop& loop_;
    CloudFlow expected_ = CloudFlow::kLogin;
    std::function<void()> next_;
    bool finished_ = false;
};

}  // namespace

int RunCloudCommand(const AppOptions& options, const AppFolders& folders) {
    LoopMessageLoop loop;
    PrintingShell shell;
    // A cookie jar of its own, which the hub removes as it ends: a desktop program running
    // meanwhile keeps its session.
    const Result<std::string> runtime = RuntimeFolder();
    if (!runtime) {
        std::fprintf(stderr, "tovrilka-dialer: %s\n", runtime.error().c_str());
        return 1;
    }
    AppFolders own = folders;
    // The process id keeps concurrent commands on separate cookie files.
    own.cookieFile = *runtime + "/tovrilka-cloud-" + std::to_string(::getpid()) + ".txt";
    int code;
    {
        CMainWndUI hub(loop, shell, own, nullptr);
        if (!hub.Db().UserDb().IsOpen()) {
            std::fprintf(stderr, "tovrilka-dialer: the database %s cannot be opened\n",
                         folders.userDb.c_str());
            return 1;
        }
        CommandLineFlow command(options, hub, loop);
        // Posted so Start runs once the loop is running, and a flow that ends at once quits a
        // running loop.
        loop.post([&] { command.Start(); });
        code = loop.run();
    }
    return code;
}

}  // namespace tvk
