/*
 * Runs the update client's two operations, fetch_update_info and download_update, against a test
 * HTTPS server and checks what they return, throw, report and leave on disk. The fixture points
 * the data directory at a temporary folder, and its options() hands the client the server's CA
 * file and a callback that records progress in reports before passing it to on_progress. Tests
 * then compare those reports, the error's kind or text, and the contents of the updates folder.
 * SHA-256 is checked against published digests first, because later tests use the same code to
 * compute the digests they expect. The last test puts its own easy_setopt into a copy of the
 * libcurl call table to make single options fail.
 */
#include "adapters/update_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "core/paths.h"
#include "platform/network.h"
#include "support/environment.h"
#include "support/temp_dir.h"
#include "support/update_server.h"

namespace zerbavo::app_update {
namespace {
namespace fs = std::filesystem;
using test::pattern;
using test::read_file;
using test::TempDir;

// Two lowercase digits per byte with the leading zero kept, so 0x0a becomes "0a" and a 32-byte
// digest gives 64 characters. The expected strings are lowercase too, and the comparison is by
// exact text.
std::string hex(const platform::Sha256::Digest& digest) {
    std::string text;
    // Two digits and the terminating null that snprintf writes.
    char pair[3];
    // Taken as unsigned char because a signed char of 0x80 or more would be widened to a negative
    // int and print as eight digits.
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// The system's SHA-256 (libcrypto on Linux, CNG on Windows), fed in pieces of `piece` bytes.
std::string sha256_of(const std::string& bytes, std::size_t piece = 65536) {
    auto sha = platform::Sha256::start();
    if (!sha) throw std::runtime_error("no SHA-256");
    // The last piece may be short: 1000000 bytes in pieces of 65536 make 15 full pieces and one of
    // 16960. The piece must not be 0, or the loop would never advance.
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        EXPECT_TRUE(sha->add(bytes.data() + at, std::min(piece, bytes.size() - at)));
    const auto digest = sha->finish();
    if (!digest) throw std::runtime_error("SHA-256 failed");
    return hex(*digest);
}

TEST(AppUpdateDigest, TheSystemsSha256GivesThePublishedDigests) {
    struct Case {
        std::string input;
        std::size_t piece;
        const char* digest;
    };
    // The piece sizes vary so that the digest is shown not to depend on how the input is split.
    // The 56-letter input goes in as eight pieces of 7, and its padding no longer fits in the same
    // 64-byte block, so a second block is hashed.
    const Case cases[] = {
        {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 7,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), 65536,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // Cut to 20 characters, or a failure would print the million letters.
        SCOPED_TRACE(c.input.substr(0, 20));
        EXPECT_EQ(sha256_of(c.input, c.piece), c.digest);
    }
}

// One call of the progress callback. The total is 0 when the server announced no usable size.
struct Report {
    std::uint64_t downloaded;
    std::uint64_t total;
};

// A data directory in a fresh folder and the update tests' HTTPS server (support/update_server.h).
class AppUpdateServer : public testing::Test {
protected:
    // The path has to be fixed before updates() or a download asks for the data directory. The
    // members are already built when this body runs, so root exists.
    AppUpdateServer() { paths::fix(root.path()); }
    // The body runs ahead of the members' destruction, so the server is released while it and the
    // folder still exist.
    ~AppUpdateServer() override { server.release(); }

    fs::path updates() const { return paths::data_path() / "updates"; }
    // Everything inside the updates folder, folders included.
    std::vector<fs::path> left() const {
        std::vector<fs::path> found;
        // With an error code the iterator's constructor does not throw on a missing folder but
        // yields the end iterator. The list is then empty, so "nothing left" also holds when the
        // client never created the folder.
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(updates(), ignored);
             it != fs::recursive_directory_iterator(); ++it)
            found.push_back(it->path());
        return found;
    }
    // The path is relative to the test server, and its CA file is passed along so that the
    // certificate is accepted. Cases that need another host or no CA file call fetch_update_info
    // directly.
    UpdateInfo fetch(const std::string& path, int timeout = 10) {
        return fetch_update_info(timeout, server.url(path), server.ca_file());
    }
    DownloadOptions options() {
        DownloadOptions o;
        o.ca_bundle = server.ca_file();
        // The callback holds this, so the options must not outlive the fixture. It looks at
        // on_progress on each call, which lets a test set that after it has called options().
        o.progress_callback = [this](std::uint64_t downloaded, std::uint64_t total) {
            reports.push_back({downloaded, total});
            if (on_progress) on_progress(downloaded, total);
        };
        return o;
    }

    // Declared first and so destroyed last: the folder outlives the server and everything else
    // here.
    TempDir root;
    test::UpdateServer server;
    // Grows across downloads, so a test that checks reports in a loop clears it before each one.
    std::vector<Report> reports;
    std::function<void(std::uint64_t, std::uint64_t)> on_progress;
};

TEST_F(AppUpdateServer, FetchReadsTheDocumentAndFollowsRedirects) {
    // The second path redirects to the same document, so both must give identical results.
    for (const char* path : {"/media/versions/zerbavo_version_info.json", "/moved"}) {
        SCOPED_TRACE(path);
        const UpdateInfo info = fetch(path);
        EXPECT_EQ(info.version, "1.10");
        EXPECT_EQ(info.url, "https://example.org/zerbavo-1.10.exe");
        EXPECT_TRUE(info.available);
    }
}

TEST_F(AppUpdateServer, FetchFailuresCarryTheClientsOwnText) {
    struct Case {
        const char* name;
        std::function<UpdateInfo()> call;
        const char* message_part;
    };
    // The calls are kept as functions so that each one runs inside the try block below, under its
    // own trace.
    const Case cases[] = {
        {"404", [&] { return fetch("/missing"); }, "404"},
        {"500", [&] { return fetch("/broken"); }, "500"},
        {"redirect to http", [&] { return fetch("/to-http"); }, "not HTTPS"},
        {"http address",
         [&] { return fetch_update_info(10, server.plain_url("/doc"), server.ca_file()); },
         "not an HTTPS address"},
        {"refused", [&] { return fetch_update_info(2, "https://127.0.0.1:1/", server.ca_file()); },
         "127.0.0.1"},
        {"invalid UTF-8", [&] { return fetch("/latin1"); }, "not valid UTF-8"},
        {"stalled past the time-out", [&] { return fetch("/stall", 1); }, "too slow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only when the call returned normally. An exception of another type is not
            // caught below and fails the test by itself.
            ADD_FAILURE() << "no error";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
                << error.what();
        }
    }
    // Reading the document must not touch the disk, not even to create the folder.
    EXPECT_FALSE(fs::exists(updates()));
}

// Each kind of failure the user can act on gets its own Arabic sentence, said before the
// client's English detail; the rest keep only the detail, under the message site's own line.
TEST_F(AppUpdateServer, EachKindOfFailureIsExplainedInArabicFirst) {
    DownloadOptions wrong_digest = options();
    wrong_digest.sha256 = std::string(64, '0');
    struct Case {
        const char* name;
        std::function<void()> call;
        FailureKind kind;
    };
    // A vector, since the certificate case is added only where it can be tested.
    std::vector<Case> cases = {
        {"404", [&] { fetch("/missing"); }, FailureKind::file_refused},
        {"download 404", [&] { download_update(server.url("/gone.exe"), "1.8", options()); },
         FailureKind::file_refused},
        {"connection refused",
         [&] { fetch_update_info(2, "https://127.0.0.1:1/", server.ca_file()); },
         FailureKind::no_network},
        {"no such host",
         [&] { fetch_update_info(5, "https://zerbavo-no-such-host.invalid/", server.ca_file()); },
         FailureKind::server_not_found},
        {"stalled past the time-out", [&] { fetch("/stall", 1); }, FailureKind::timed_out},
        {"digest", [&] { download_update(server.url("/files/setup.exe"), "1.8", wrong_digest); },
         FailureKind::digest_mismatch},
        {"invalid UTF-8", [&] { fetch("/latin1"); }, FailureKind::other},
    };
    if (!test::under_wine())  // Wine's Schannel does not check against the system's roots
        cases.push_back({"untrusted certificate",
                         [&] { fetch_update_info(10, server.url("/doc")); },
                         FailureKind::certificate_refused});
    std::vector<std::string> sentences;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            // The first byte tells the script: in UTF-8 the letters of the Arabic block start with
            // 0xD8 to 0xDB, while ASCII stays below 0x80. The check below casts to unsigned char
            // because a plain char may be negative there.
            const std::string sentence = failure_sentence(c.kind);
            const std::string explained = failure_explanation(error);
            // This kind has no sentence of its own, so the explanation is the bare detail.
            // Skipping it also keeps it out of the count of distinct sentences.
            if (c.kind == FailureKind::other) {
                EXPECT_EQ(explained, error.what());
                continue;
            }
            EXPECT_EQ(explained, sentence + "\n" + error.what());
            // Arabic, and free of the marks a reader reads out as words.
            EXPECT_GE(static_cast<unsigned char>(sentence[0]), 0xD8u) << sentence;
            EXPECT_EQ(sentence.find_first_of(":(-%"), std::string::npos) << sentence;
            sentences.push_back(sentence);
        }
    }
    // std::unique removes only neighbouring duplicates, hence the sort. The two 404 cases share
    // one sentence, so six kinds remain of the seven explained cases, and five under Wine, where
    // the certificate case is absent.
    std::sort(sentences.begin(), sentences.end());
    sentences.erase(std::unique(sentences.begin(), sentences.end()), sentences.end());
    EXPECT_EQ(sentences.size(), test::under_wine() ? 5u : 6u) << "one sentence per kind";
    // An exception that is not an UpdateError has no kind, and its text comes through unchanged.
    EXPECT_EQ(failure_explanation(std::runtime_error("disk full")), "disk full");
}

TEST_F(AppUpdateServer, DownloadStreamsInChunksWithProgress) {
    // The same generator and size as the server uses, so the stored file can be compared byte for
    // byte.
    const std::string body = pattern(test::INSTALLER_SIZE);
    struct Case {
        const char* path;
        // A chunked response carries no length, so its reports must say 0 and not a guess.
        std::uint64_t total;
    };
    for (const Case& c :
         {Case{"/files/zerbavo-1.8.exe", body.size()}, Case{"/chunked/zerbavo-1.8.exe", 0}}) {
        SCOPED_TRACE(c.path);
        reports.clear();
        DownloadOptions o = options();
        o.sha256 = sha256_of(body);
        const fs::path file = download_update(server.url(c.path), "1.8", o);
        // In a folder of its own, which holds nothing else.
        EXPECT_EQ(file.filename(), "zerbavo-1.8.exe");
        EXPECT_EQ(file.parent_path().parent_path(), updates());
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
        const std::string stored = read_file(file);
        EXPECT_EQ(stored.size(), body.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print both bodies in full.
        EXPECT_TRUE(stored == body);
        // Several reports prove that the body was passed on as it arrived. It also guards the loop
        // below, which would pass on an empty list.
        ASSERT_GE(reports.size(), 5u);
        std::uint64_t previous = 0;
        for (const Report& r : reports) {
            // Starting from 0, this rules out a report of no progress as well as one that goes
            // back. The next check limits each step to one chunk, so no chunk goes unreported.
            EXPECT_GT(r.downloaded, previous);
            EXPECT_LE(r.downloaded - previous, DOWNLOAD_CHUNK_SIZE);
            EXPECT_EQ(r.total, c.total);
            previous = r.downloaded;
        }
        EXPECT_EQ(previous, body.size());
    }
}

TEST_F(AppUpdateServer, ContentLengthCountsOnlyWhenAllDigits) {
    // The HTTP client itself takes both for 12; the size is not announced unless all digits.
    const std::pair<const char*, const char*> headers[] = {{"/plus", "+12"}, {"/suffix", "12abc"}};
    for (const auto& [path, value] : headers) {
        SCOPED_TRACE(value);
        reports.clear();
        const fs::path file = download_update(server.url(path), "1.8", options());
        EXPECT_EQ(read_file(file), "twelve bytes");
        // Without a report the loop below would check nothing.
        ASSERT_FALSE(reports.empty());
        for (const Report& r : reports) EXPECT_EQ(r.total, 0u);
    }
}

TEST_F(AppUpdateServer, FailedDownloadLeavesNothing) {
    struct Case {
        const char* name;
        const char* path;
        int timeout;
        const char* message_part;
    };
    const Case cases[] = {
        {"closed at half", "/short.exe", 10, ""},
        {"stalled after the first bytes", "/slow.exe", 1, ""},
        {"404", "/gone.exe", 10, "404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadOptions o = options();
        // One second keeps the stalled case short, while the others get 10 so that they fail for
        // their own reason.
        o.timeout = c.timeout;
        try {
            download_update(server.url(c.path), "1.8", o);
            ADD_FAILURE() << "no error";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
                << error.what();
        }
        // Neither a partial file nor the download's own subfolder may remain.
        EXPECT_EQ(left(), std::vector<fs::path>{});
    }
}

TEST_F(AppUpdateServer, RefusesWhatIsTooLargeOrComesTooSlowly) {
    // Arabic for "larger than". The message goes on with the cap in whole units, so the default
    // cap reads 512 and one of 100000 bytes reads 0.
    const std::string too_large = "أكبر من ";
    struct Case {
        const char* name;
        const char* path;
        std::uint64_t max_size;
        std::uint64_t min_rate;
        std::string message_part;
        bool any_bytes;  // whether the refusal came while downloading
    };
    // An announced length over the cap is refused before any byte is reported. The chunked
    // response announces none, so its excess shows only while bytes arrive. The trickle is judged
    // against a raised minimum rate of 100000, and its text is Arabic for "very slow".
    const Case cases[] = {
        {"2 GiB announced", "/huge.exe", MAX_DOWNLOAD_SIZE, MIN_AVERAGE_RATE, too_large + "512 ",
         false},
        {"announced over the cap", "/files/zerbavo-1.8.exe", 100000, MIN_AVERAGE_RATE,
         too_large + "0 ", false},
        {"received over the cap", "/chunked/zerbavo-1.8.exe", 100000, MIN_AVERAGE_RATE, too_large,
         true},
        {"a trickle", "/trickle.exe", MAX_DOWNLOAD_SIZE, 100000, "بطيئا جدا", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        DownloadOptions o = options();
        // A trickle outlasts its limit in about the time-out; with more than a second, a loaded
        // machine's pause in the trickle is not taken for a stall before that.
        o.timeout = c.min_rate == MIN_AVERAGE_RATE ? 1 : 2;
        o.max_size = c.max_size;
        o.min_average_rate = c.min_rate;
        const auto begin = std::chrono::steady_clock::now();
        try {
            download_update(server.url(c.path), "1.8", o);
            ADD_FAILURE() << "no error";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
                << error.what();
        }
        // The refusal has to cut the transfer short, not wait for the server to finish sending.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
        EXPECT_EQ(!reports.empty(), c.any_bytes);
        // The piece that would cross the cap is refused before it is reported.
        for (const Report& r : reports) EXPECT_LE(r.downloaded, c.max_size);
        EXPECT_EQ(left(), std::vector<fs::path>{});
    }
}

TEST_F(AppUpdateServer, NeverWritesOverAnExistingFileNorThroughALink) {
    const std::string body = pattern(test::SETUP_SIZE);
    fs::create_directories(updates());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // download starts.
    std::ofstream(updates() / "setup.exe") << "an earlier download";
    DownloadOptions wrong = options();
    // The digest of the body plus one byte is well formed but cannot match the file served.
    wrong.sha256 = sha256_of(body + "x");
    // A failed download cleans up after itself, and that must not take the earlier file of the
    // same name with it.
    EXPECT_THROW(download_update(server.url("/files/setup.exe"), "1.8", wrong), UpdateError);
    EXPECT_EQ(read_file(updates() / "setup.exe"), "an earlier download");
    const fs::path file = download_update(server.url("/files/setup.exe"), "1.8", options());
    EXPECT_NE(file, updates() / "setup.exe");
    EXPECT_EQ(read_file(updates() / "setup.exe"), "an earlier download");
    EXPECT_TRUE(read_file(file) == body);

#ifndef _WIN32
    // A link planted at the name, and the updates folder itself a link: what they lead to is
    // never written.
    TempDir elsewhere;
    std::ofstream(elsewhere / "victim") << "not ours";
    // A symbolic link cannot be created at a name that is taken.
    fs::remove(updates() / "setup.exe");
    fs::create_symlink(elsewhere / "victim", updates() / "setup.exe");
    download_update(server.url("/files/setup.exe"), "1.8", options());
    EXPECT_EQ(read_file(elsewhere / "victim"), "not ours");
    // The link itself must survive too, neither followed nor replaced.
    EXPECT_TRUE(fs::is_symlink(updates() / "setup.exe"));

    // remove_all deletes a symbolic link itself and not its target, so the victim file is still
    // there for the count below.
    fs::remove_all(updates());
    fs::create_directory_symlink(elsewhere.path(), updates());
    EXPECT_THROW(download_update(server.url("/files/setup.exe"), "1.8", options()), UpdateError);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), {}), 1);
#endif
}

TEST_F(AppUpdateServer, RefusesWhatIsNotAnAuthenticatedInstaller) {
    const std::string body = pattern(test::SETUP_SIZE);
    DownloadOptions wrong = options();
    wrong.sha256 = sha256_of(body + "x");
    EXPECT_THROW(download_update(server.url("/files/setup.exe"), "1.8", wrong), UpdateError);
    EXPECT_EQ(left(), std::vector<fs::path>{});  // the mismatched file is deleted

    // The right file over plain HTTP is refused all the same. The next case starts at an HTTPS
    // address and is only redirected to HTTP.
    EXPECT_THROW(download_update(server.plain_url("/files/setup.exe"), "1.8", options()),
                 UpdateError);
    EXPECT_THROW(download_update(server.url("/to-http.exe"), "1.8", options()), UpdateError);
    EXPECT_EQ(left(), std::vector<fs::path>{});
}

TEST_F(AppUpdateServer, RefusesAServerWhoseCertificateTheSystemDoesNotTrust) {
    if (test::under_wine())
        GTEST_SKIP() << "Wine's Schannel does not check a server's certificate against the "
                        "system's roots (Windows does); with a CA file it does, as above";
    try {
        // No CA file is given, so the system's roots decide, and they do not know the test
        // server's authority.
        fetch_update_info(10, server.url("/doc"));
        ADD_FAILURE() << "no error";
    } catch (const UpdateError& error) {
        EXPECT_NE(std::string(error.what()).find("certificate"), std::string::npos) << error.what();
    }
    DownloadOptions untrusted = options();
    untrusted.ca_bundle.clear();
    EXPECT_THROW(download_update(server.url("/files/setup.exe"), "1.8", untrusted), UpdateError);
    EXPECT_EQ(left(), std::vector<fs::path>{});
}

TEST_F(AppUpdateServer, CancellationDeletesTheFile) {
    const std::string body = pattern(test::CANCEL_SIZE);
    CancelEvent before;
    before.set();
    DownloadOptions o = options();
    o.cancel_event = &before;
    EXPECT_THROW(download_update(server.url("/setup.exe"), "1.8", o), UpdateCancelled);
    EXPECT_EQ(left(), std::vector<fs::path>{});  // not even an empty file
    EXPECT_TRUE(reports.empty());

    // Asked for while the last chunk is written: the complete file goes too.
    CancelEvent late;
    // Fresh options also drop the pointer to the event that is already set.
    o = options();
    o.cancel_event = &late;
    on_progress = [&](std::uint64_t downloaded, std::uint64_t total) {
        // The two are equal only at the last chunk, and only because this response announces its
        // length. With a total of 0 the event would never be set.
        if (downloaded == total) late.set();
    };
    try {
        download_update(server.url("/setup.exe"), "1.8", o);
        ADD_FAILURE() << "not cancelled";
    } catch (const UpdateCancelled& cancelled) {
        EXPECT_STREQ(cancelled.what(), "Download cancelled.");
    }
    // Shows that the whole body had arrived, so what was deleted was a complete file.
    EXPECT_EQ(reports.back().downloaded, body.size());
    EXPECT_EQ(left(), std::vector<fs::path>{});
}

TEST_F(AppUpdateServer, CancellationFromAnotherThreadEndsAStalledDownload) {
    CancelEvent cancel;
    DownloadOptions o = options();
    o.cancel_event = &cancel;
    // Shared between the two threads, hence atomic. The canceller waits for the first bytes so
    // that it interrupts a running transfer. The second flag releases it if the download ends
    // without any, since the join below would otherwise hang.
    std::atomic<bool> started{false}, returned{false};
    on_progress = [&](std::uint64_t, std::uint64_t) { started = true; };
    std::thread canceller([&] {
        while (!started && !returned) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel.set();
    });
    const auto begin = std::chrono::steady_clock::now();
    // The macro catches exceptions of other types as well, so the thread is always joined.
    // Destroying a joinable thread would end the whole program.
    EXPECT_THROW(download_update(server.url("/slow.exe"), "1.8", o), UpdateCancelled);
    returned = true;  // also when it failed before the first byte
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(left(), std::vector<fs::path>{});
}

TEST_F(AppUpdateServer, FilesystemFailuresAreUpdateErrors) {
    fs::create_directories(paths::data_path());
    std::ofstream(updates()) << "a file where the folder should be";
    EXPECT_THROW(download_update(server.url("/setup.exe"), "1.8", options()), UpdateError);
    // The file has to go, or the next download would fail for the same reason and never reach the
    // size limit.
    fs::remove(updates());

#ifndef _WIN32
    // The disk refuses more: the file-size limit stands in for a full disk.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the client can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, because an unprivileged process can raise it again up to the
    // hard one. The file served must be larger than 100000 bytes for the write to fail.
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        download_update(server.url("/setup.exe"), "1.8", options());
        ADD_FAILURE() << "no error";
    } catch (const UpdateError& error) {
        // The message names the file being written, which tells this failure from one of the
        // network.
        EXPECT_NE(std::string(error.what()).find("download.part"), std::string::npos)
            << error.what();
    }
    // The limit and the signal apply to the whole process, so both are put back before the next
    // check. An ASSERT between setting and restoring them would return early and leave them in
    // force for later tests.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(left(), std::vector<fs::path>{});
#endif
}

// The system's libcurl, but one that cannot apply `refused`, as an older one cannot apply an
// option it does not know.
CURLoption refused = CURLOPT_LASTENTRY;

// The call table holds plain function pointers, which cannot capture anything, so the option to
// refuse is read from the global variable above.
CURLcode setopt_refusing(CURL* handle, CURLoption option, ...) {
    if (option == refused) return CURLE_UNKNOWN_OPTION;
    // Taken from the shared table and not from the test's changed copy, so this does not call
    // itself.
    const auto real = platform::curl_calls()->easy_setopt;
    using AnyFunction = void (*)();
    std::va_list arguments;
    va_start(arguments, option);
    // Variable arguments cannot be passed on as they are, so the value is read with its own type
    // and handed over again. libcurl builds the type into the option's number: from 0 a long, from
    // 10000 a pointer, from 20000 a function, from 30000 a curl_off_t, from 40000 a blob.
    // CURLOPT_MAXREDIRS is 68 and goes as a long, CURLOPT_CAINFO is 10065 and goes as a pointer.
    // The tests must stay in ascending order, since each checks only an upper bound.
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = real(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = real(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = real(handle, option, va_arg(arguments, AnyFunction));
    else if (option < CURLOPTTYPE_BLOB)
        code = real(handle, option, va_arg(arguments, curl_off_t));
    else
        code = real(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

TEST_F(AppUpdateServer, AnOptionTheClientCannotApplyStopsTheExchangeBeforeItStarts) {
    // A copy, so that the shared table keeps the real function for the wrapper and for other
    // tests.
    platform::CurlCalls curl = *platform::curl_calls();
    curl.easy_setopt = setopt_refusing;
    const CURLoption safety_options[] = {
        CURLOPT_PROTOCOLS_STR,    CURLOPT_REDIR_PROTOCOLS_STR,
        CURLOPT_SSL_VERIFYPEER,   CURLOPT_SSL_VERIFYHOST,
        CURLOPT_CAINFO,           CURLOPT_MAXREDIRS,
        CURLOPT_FAILONERROR,      CURLOPT_LOW_SPEED_TIME,
        CURLOPT_CONNECTTIMEOUT,   CURLOPT_WRITEFUNCTION,
        CURLOPT_XFERINFOFUNCTION, CURLOPT_NOPROGRESS,
        CURLOPT_HEADERFUNCTION,
    };
    // The error names the libcurl version that CURLOPT_PROTOCOLS_STR needs, and the same text is
    // expected whichever option is refused.
    const std::string message = "7.85";
    for (const CURLoption option : safety_options) {
        SCOPED_TRACE(option);
        refused = option;
        reports.clear();
        DownloadOptions o = options();
        o.curl = &curl;
        try {
            download_update(server.url("/files/setup.exe"), "1.8", o);
            ADD_FAILURE() << "downloaded";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
        // No report and no file means that the exchange stopped before any of the body was taken.
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(left(), std::vector<fs::path>{});
        // The document's exchange sets no progress or header handler of its own.
        if (option == CURLOPT_XFERINFOFUNCTION || option == CURLOPT_NOPROGRESS ||
            option == CURLOPT_HEADERFUNCTION)
            continue;
        try {
            fetch_update_info(10, server.url("/doc"), server.ca_file(), &curl);
            ADD_FAILURE() << "fetched";
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    // The end marker is not an option anybody sets, so nothing is refused now. The download below
    // then succeeds through the same wrapper, which shows that the failures above came from the
    // refusals and not from the wrapper.
    refused = CURLOPT_LASTENTRY;
    DownloadOptions o = options();
    o.curl = &curl;
    EXPECT_NO_THROW(download_update(server.url("/files/setup.exe"), "1.8", o));
}

}  // namespace
}  // namespace zerbavo::app_update
