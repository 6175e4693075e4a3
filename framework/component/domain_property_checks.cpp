// The checks of the multi-threading domain properties "mtdomains_tool_config"
// and "mtdomains" of generated components.
#include <optional>
#include <sstream>

#include "framework/component/loom_composer_component.h"
#include "framework/component/message_severity.h"
#include "framework/property/parameter_substitution.h"
#include "framework/property/property_ref.h"
#include "runtime/text/domain_expression.h"
#include "runtime/text/shown_text.h"

namespace {

constexpr const char* kToolConfigProperty = "mtdomains_tool_config";
constexpr const char* kDomainsProperty = "mtdomains";

// Collects the problems of one check as one message. Property values are
// echoed escaped, and a caret points at a byte of the value echoed last.
// The message is begun with the first problem: most components have none.
class DomainReport {
public:
    explicit DomainReport(const std::string& componentName) : componentName_(componentName) {}

    std::ostream& text() {
        if (!text_) {
            text_.emplace();
            *text_ << componentName_ << ": ";
        }
        return *text_;
    }
    void echo(const std::string& value) {
        echoed_ = value;
        text() << "    " << glr::escaped(value) << "\n";
    }
    // The offset counts bytes of the raw value while the echoed line is escaped, so the indent is
    // worked out from the value itself. echo has to run first.
    void caret(uint64_t at) { text() << "    " << glr::escapedIndent(echoed_, at) << "^--- HERE\n"; }
    void markError() { failed_ = true; }
    bool failed() const { return failed_; }
    std::string str() const { return text_ ? text_->str() : std::string(); }

private:
    // Held by reference, so the name must outlive the report; parseMTDomains passes a member of
    // the component.
    const std::string& componentName_;
    std::optional<std::ostringstream> text_;
    std::string echoed_;
    bool failed_ = false;
};

// The parser's message for a text it refused: the text is read again, this
// time with a stream for the message, which a text it takes never needs.
std::string parserMessage(const std::string& text) {
    // The second read fills a list of its own, so the caller's entries gain no duplicates.
    std::vector<glr::DomainEntry> ignored;
    std::ostringstream message;
    glr::parseDomainExpression(text, ignored, &message, 0, std::string::npos);
    return message.str();
}

// The offsets count from the start of the parsed text, which for the tool config is the text after
// substitution.
loom::MTDomainsResult::Domain toDomain(const glr::DomainEntry& entry) {
    loom::MTDomainsResult::Domain domain{entry.name.text, static_cast<uint32_t>(entry.name.begin), {}};
    for (const glr::TextSpan& item : entry.items)
        domain.members.push_back({item.text, static_cast<uint32_t>(item.begin)});
    return domain;
}

// Substitutes first, then parses the outcome. A failed substitution does not end the check, so one
// message can carry both kinds of problem, and the raw and substituted texts both stay in the
// result.
void checkToolConfig(const std::string& value, const loom::Params& parameters, loom::MTDomainsResult& result,
                     DomainReport& report) {
    result.toolConfig = value;
    std::vector<loom::SubstitutionError> errors;
    result.substitutedToolConfig = loom::substituteParameters(parameters, value, errors);
    if (!errors.empty()) {
        report.text() << "Couldn't substitute parameters into mtdomains_tool_config:-\n";
        report.echo(value);
        for (const loom::SubstitutionError& error : errors) report.caret(error.position);
        report.markError();
    }
    std::vector<glr::DomainEntry> entries;
    const std::string& substituted = result.substitutedToolConfig;
    if (!glr::parseDomainExpression(substituted, entries, nullptr, 0, std::string::npos).first) {
        report.text() << "Couldn't parse the mtdomains_tools_config property:-\n";
        report.echo(value);
        if (substituted != value) {
            report.text() << "which after substituting parameters is:-\n";
            report.echo(substituted);
        }
        report.text() << parserMessage(substituted);
        report.markError();
    }
    // This also runs after a failed parse, passing on whatever entries the parser left.
    for (const glr::DomainEntry& entry : entries) result.domains.push_back(toDomain(entry));
}

// Works the other way round from checkToolConfig: the raw text is parsed first, then parameters
// are substituted into each domain name alone. The substituted names are dropped because only the
// errors count here, and a text that does not parse ends the check.
void checkDomains(const std::string& value, const loom::Params& parameters, DomainReport& report) {
    std::vector<glr::DomainEntry> entries;
    if (!glr::parseDomainExpression(value, entries, nullptr, 0, std::string::npos).first) {
        report.text() << "Having difficulty parsing the mtdomains property:-\n";
        report.echo(value);
        report.text() << parserMessage(value) << "\n";
        report.markError();
        return;
    }
    bool headed = false;
    for (const glr::DomainEntry& entry : entries) {
        std::vector<loom::SubstitutionError> errors;
        loom::substituteParameters(parameters, entry.name.text, errors);
        if (errors.empty()) continue;
        // The heading and the value are written for the first bad name only, and later carets
        // point into that same echoed line.
        if (!headed) {
            report.text() << "Substituting parameters into domain names in the mtdomain property failed:-\n";
            report.echo(value);
            headed = true;
        }
        // Error positions count from the start of the name, so the name's own offset is added:
        // position 2 in a name beginning at byte 10 puts the caret at byte 12.
        for (const loom::SubstitutionError& error : errors) report.caret(error.position + entry.name.begin);
        report.markError();
    }
}

}  // namespace

// Both checks write into one report, so two bad properties still give a single error message. A
// property that is absent is skipped and leaves no error.
void LoomComposerComponent::parseMTDomains(loom::MTDomainsResult& result) {
    result.error = 0;
    DomainReport report(hierarchicalName_);
    if (const std::string* toolConfig = loom::PropertyRef(properties, kToolConfigProperty).find())
        checkToolConfig(*toolConfig, parameters_, result, report);
    if (const std::string* domains = loom::PropertyRef(properties, kDomainsProperty).find())
        checkDomains(*domains, parameters_, report);
    result.error = report.failed() ? 1 : 0;
    if (report.failed()) {
        reportMessage(report.str(), loom::kSeverityError);
        errorsSeen_ = 1;
    }
}
