/*
 * Imports client identities into a Java keystore, extracts public keys from certificates and
 * decrypts values with an external tool. An import writes certificate and key to working files,
 * has openssl bundle them as PKCS#12 and keytool merge the bundle, then removes the working files
 * whatever the outcome. Decryption runs the password tool and accepts only output with the
 * expected prefix. Secrets are masked in the errors that it builds from the tool's command and
 * output.
 */
#include "utilities/util/keystore.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "interop/platform.hpp"
#include "utilities/util/files.hpp"

namespace tarvo::util {
namespace {

constexpr const char* kPassPhraseVariable = "TARVO_DECRYPT_PASSPHRASE";
constexpr const char* kPasswordPrefix = "Password:";
constexpr const char* kMask = "********";
constexpr int kOwnerOnly = 0600;

constexpr py::Global run{"check_output"};

// Rejects an empty secret as well as an unset one, and names the variable rather than its value.
Value required_secret(const Value& secret, const char* variable) {
  if (!secret) py::raise(PyExc_RuntimeError, std::string(variable) + " is not set");
  return secret;
}

/// The files that exist only while an identity is imported.
struct WorkingFiles {
  Value cert = py::global("CERT_PATH");
  Value key = py::global("PKEY_PATH");
  Value bundle = py::global("CLIENT_TMP_KEYSTORE_PATH");
};

void remove_if_present(const Value& path) {
  if (os::exists(path)) os::remove(path);
}

// The mode given to write_data applies only to a new file, so one left from before is narrowed
// first, ahead of the key text.
void write_private(const Value& path, const Value& text) {
  if (os::exists(path)) os::chmod(path, kOwnerOnly);
  write_data(path, text, kOwnerOnly, "w");
}

/// The password travels in the child's environment: any local user can read a command line.
void run_with_password(const Value& command, const Value& password) {
  // Works on a copy, so the password does not enter this process's own environment, which later
  // children would inherit.
  const Value variables = py::global("os.environ").call("copy");
  variables.set(kKeystorePasswordVariable, password);
  // Merging stderr into the output puts the command's error text into the failure that
  // import_identity returns.
  run(command, "stderr"_kw = py::global("STDOUT"), "env"_kw = variables);
}

Value export_command(const WorkingFiles& files, const Value& alias) {
  return py::list({"openssl", "pkcs12", "-export", "-name", alias, "-in", files.cert, "-inkey",
                   files.key, "-out", files.bundle, "-passout",
                   std::string("env:") + kKeystorePasswordVariable});
}

// One password opens the bundle and the destination store; the :env modifier makes keytool read it
// from the named variable. With -noprompt an existing entry of the same alias is overwritten
// without a question.
Value import_command(const WorkingFiles& files) {
  return py::list({"keytool", "-importkeystore", "-deststorepass:env", kKeystorePasswordVariable,
                   "-destkeystore", py::global("CLIENT_KEYSTORE_PATH"), "-srckeystore",
                   files.bundle, "-srcstorepass:env", kKeystorePasswordVariable, "-noprompt"});
}

// A failed export skips the import. Only a non-zero exit becomes (False, output); other errors,
// such as a program that is not installed, go on to the caller.
Value import_identity(const WorkingFiles& files, const Value& alias, const Value& password) {
  return py::try_except(
      py::global("CalledProcessError"),
      [&] {
        run_with_password(export_command(files, alias), password);
        run_with_password(import_command(files), password);
        os::remove(files.bundle);
        return py::tuple({true, ""});
      },
      [](const Value& failure) { return py::tuple({false, failure.attr("output")}); });
}

/// What the password tool prints. Its failure is raised with the pass phrase masked.
Value ask_password_tool(const Value& encrypted) {
  const Value tool = py::global("get_path")("ManagePasswords");
  const Value pass_phrase = required_secret(environment(kPassPhraseVariable), kPassPhraseVariable);
  const auto command = [&](const Value& last) {
    return py::list({tool, "--decrypt", encrypted, last});
  };

  const Value process_error = py::global("CalledProcessError");
  // Holds either the tool's output or, after a failure, a rebuilt exception whose command shows
  // the mask in place of the pass phrase.
  const Value outcome = py::try_except(
      process_error, [&] { return run(command(pass_phrase)); },
      [&](const Value& failure) {
        return process_error(failure.attr("returncode"), command(kMask), failure.attr("output"));
      });
  // Raised out here so that the original, which repeats the command, is not chained to it.
  if (outcome.is_instance(process_error)) py::raise(outcome);
  return outcome.call("decode", "utf-8");
}

/// The tool's output without what follows its first "password:", in any letter case.
std::string without_password(std::string output) {
  // Takes an unsigned char because std::tolower is undefined for negative values, which a plain
  // char may hold for non-ASCII bytes.
  const auto lower_case = [](unsigned char letter) { return std::tolower(letter); };
  const auto label =
      std::ranges::search(output, std::string_view(kPasswordPrefix), {}, lower_case, lower_case);
  // The label itself stays: "Error, password: abc" becomes "Error, password:********". Text
  // without the label is returned unchanged.
  if (!label.empty()) output.replace(label.end(), output.end(), kMask);
  return output;
}

}  // namespace

Value add_identity_to_keystore(const Value& identity_name, const Value& cert, const Value& key) {
  // Checked before any file is written, so a missing password leaves nothing to clean up.
  const Value password = required_secret(py::global("KEYSTORE_PWD"), kKeystorePasswordVariable);
  const WorkingFiles files;
  return py::try_finally(
      [&] {
        write_private(files.cert, cert);
        write_private(files.key, key);
        // A bundle left by an interrupted run would otherwise be the file that openssl writes
        // into.
        remove_if_present(files.bundle);
        return import_identity(files, "kbn_client_identity_" + identity_name, password);
      },
      [&] {
        // Runs after success and failure alike. A successful import has already removed the
        // bundle, which is why each file is tested first.
        for (const Value& path : {files.cert, files.key, files.bundle}) remove_if_present(path);
      });
}

Value get_public_key_from_cert(const Value& cert) {
  const Value crypto = py::global("crypto");
  const Value pem = crypto.attr("FILETYPE_PEM");
  const Value public_key = crypto.call("load_certificate", pem, cert).call("get_pubkey");
  // The dump is a byte string, so it is decoded to give callers text.
  return crypto.call("dump_publickey", pem, public_key).call("decode", "utf-8");
}

Value decrypt_util(const Value& encrypted) {
  const Value output = ask_password_tool(encrypted);
  // The tool's output counts as a success only if it begins with the prefix in this exact case.
  // "Password: abc\n" gives "abc", as strip also removes white space around the value.
  if (output.call("startswith", kPasswordPrefix)) {
    return output.call("removeprefix", kPasswordPrefix).call("strip");
  }
  // The output may hold the password after other text, so it is masked before it is logged and
  // raised.
  const Value message = "Decrypt failed with error: " + without_password(output.utf8());
  logger::error(message);
  py::raise(PyExc_Exception, message);
}

}  // namespace tarvo::util
