/*
 * Starts the reference service as a child process, finds its port and turns its HTTP answers into
 * JSON for the tests. A ServiceProcess makes its temporary folder, spawns the child with standard
 * output on a pipe and blocks until the port line arrives; client() then aims at that port. Ending
 * goes through stop(), which the destructor calls before it removes the folder. runToExit() uses
 * the same spawn and wait helpers but sends output to files, for runs that end by themselves. The
 * request helpers pass through parseAnswer(), which records a test failure and hands back a null
 * value when there is no JSON.
 */
#include "tests/server/ServiceProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace reference_service::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path makeTemporaryFolder() {
    // mkdtemp writes the final name over the X's, so it needs a changeable string of its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "refsvc-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    return pattern;
}

pid_t spawn(const std::vector<std::string>& arguments, int stdoutFd, int stderrFd) {
    std::vector<std::string> all{REFERENCE_SERVICE_EXECUTABLE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, which must stay unchanged from here until execv.
    for (auto& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(stdoutFd, STDOUT_FILENO);
        dup2(stderrFd, STDERR_FILENO);
        execv(argv[0], argv.data());
        // execv returns only on failure. _exit then ends the child without running the exit
        // handlers or flushing the buffers it copied from the test program; 127 reaches waitFor as
        // the exit status.
        _exit(127);
    }
    if (pid < 0) {
        throw std::runtime_error("cannot start the reference service");
    }
    return pid;
}

// Waits at most `limit` for the child; its exit status, or nothing while it still runs.
std::optional<int> waitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    do {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // Death by a signal becomes 128 plus its number, so SIGTERM, 15, reads as 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return std::nullopt;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Json parseAnswer(const httplib::Result& result, const std::string& path) {
    if (!result) {
        ADD_FAILURE() << path << ": no answer (" << httplib::to_string(result.error()) << ")";
        return Json();
    }
    auto answer = Json::parse(result->body, nullptr, false);
    if (answer.is_discarded()) {
        ADD_FAILURE() << path << ": answer is not JSON: " << result->body;
        return Json();
    }
    EXPECT_EQ(result->status, 200) << path;
    return answer;
}

}  // namespace

ServiceProcess::ServiceProcess(std::vector<std::string> arguments)
    : folder_(makeTemporaryFolder()) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("cannot create a pipe");
    }
    const int errFd = open((folder_ / "stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Port 0 lets the system choose a free port. The fixed options go in front, so a test's own
    // options follow them.
    arguments.insert(arguments.begin(), {"--port", "0", "--data-dir", dataDir().string(),
                                         "--database", databaseFile().string(), "--demo", "small"});
    pid_ = spawn(arguments, fds[1], errFd);
    // With the parent's copy of the write end closed, a child that dies early makes read return 0,
    // and the loop below stops at once instead of waiting out its limit.
    close(fds[1]);
    close(errFd);
    stdoutPipe_ = fds[0];

    // The first line is the bound port; seeding a new database takes well under this limit.
    std::string line;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd ready{stdoutPipe_, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buffer[64];
        const auto count = read(stdoutPipe_, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        line.append(buffer, static_cast<size_t>(count));
    }
    // atoi stops at the line break: "40123\n" gives 40123. Without a full line the port is 0, so a
    // number that arrived in part is not used.
    port_ = line.find('\n') == std::string::npos ? 0 : std::atoi(line.c_str());
    if (port_ <= 0) {
        // The destructor does not run when a constructor throws, so the child is ended here,
        // before its error log is read.
        stop();
        throw std::runtime_error("the reference service did not print its port: " + errorLog());
    }
}

ServiceProcess::~ServiceProcess() {
    stop();
    if (stdoutPipe_ >= 0) {
        close(stdoutPipe_);
    }
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

httplib::Client ServiceProcess::client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(20));
    return client;
}

bool ServiceProcess::isRunning() {
    if (pid_ < 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
}

int ServiceProcess::stop() {
    if (pid_ < 0) {
        return exitStatus_;
    }
    kill(pid_, SIGTERM);
    auto status = waitFor(pid_, std::chrono::seconds(10));
    if (!status) {
        kill(pid_, SIGKILL);
        waitFor(pid_, std::chrono::seconds(10));
    }
    // `status` still holds the result of the first wait, so a process that needed SIGKILL gives
    // -1.
    exitStatus_ = status.value_or(-1);
    pid_ = -1;
    return exitStatus_;
}

std::string ServiceProcess::errorLog() const {
    return readFile(folder_ / "stderr.log");
}

Finished runToExit(const std::vector<std::string>& arguments) {
    const auto folder = makeTemporaryFolder();
    // Files, unlike a pipe that nobody reads, do not fill up and block the child while waitFor
    // waits.
    const int outFd = open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = spawn(arguments, outFd, errFd);
    close(outFd);
    close(errFd);
    Finished finished;
    if (const auto status = waitFor(pid, std::chrono::seconds(20))) {
        finished.exitStatus = *status;
    } else {
        kill(pid, SIGKILL);
        waitFor(pid, std::chrono::seconds(10));
    }
    finished.out = readFile(folder / "out");
    finished.err = readFile(folder / "err");
    std::filesystem::remove_all(folder);
    return finished;
}

Json getJson(httplib::Client& client, const std::string& path, const httplib::Headers& headers) {
    return parseAnswer(client.Get(path, headers), path);
}

Json postForm(httplib::Client& client, const std::string& path, const httplib::Params& fields,
              const httplib::Headers& headers) {
    return parseAnswer(client.Post(path, headers, fields), path);
}

Json postRaw(httplib::Client& client, const std::string& path, const std::string& body,
             const std::string& contentType, const httplib::Headers& headers) {
    return parseAnswer(client.Post(path, headers, body, contentType), path);
}

httplib::Headers threeHeaders(const std::string& uuid) {
    return {{"CLIENTID", "517"}, {"OS", "WIN"}, {"UUID", uuid}};
}

httplib::Headers sixHeaders(const Json& loginData, const std::string& uuid) {
    // A member missing from loginData becomes an empty header.
    return {{"CLIENTID", "517"},
            {"OS", "WIN"},
            {"UUID", uuid},
            {"KEY", loginData.value("token", "")},
            {"USERID", loginData.value("id_user", "")},
            {"USERLEVEL", loginData.value("level", "")}};
}

Json login(httplib::Client& client, const std::string& email, const std::string& password,
           const std::string& uuid) {
    // The uuid goes out twice, as a form field and as the UUID header, with the same value.
    return postForm(client, "/api/wl/executeLogin",
                    {{"user", email}, {"pass", password}, {"uuid", uuid}}, threeHeaders(uuid));
}

}  // namespace reference_service::testing
