#include "clients/indexform.hpp"

#include "platform/bytes.hpp"

#include <cstdint>
#include <unordered_map>

namespace clients {

namespace {

// The codes of the form.
constexpr char MARK = '(';
constexpr char STOP = '.';
constexpr char LONG_TEXT = 'T';
constexpr char SHORT_TEXT = 'U';
constexpr char EMPTY_LIST = ']';
constexpr char APPEND = 'a';
constexpr char APPENDS = 'e';
constexpr char FETCH = 'h';
constexpr char LONG_FETCH = 'j';
constexpr char STORE = 'q';
constexpr char LONG_STORE = 'r';
constexpr char SET_ITEM = 's';
constexpr char RECORD = 't';
constexpr char SET_ITEMS = 'u';
constexpr char EMPTY_MAPPING = '}';

// The writer puts at most this many entries between one mark and its set items.
constexpr std::size_t GROUP_SIZE = 1000;

class Encoder {
  public:
    std::string encode(const ClientIndex& index) {
        out_ += EMPTY_MAPPING;
        store();
        auto it = index.begin();
        std::size_t left = index.size();
        while (it != index.end()) {
            const std::size_t group = std::min(left, GROUP_SIZE);
            left -= group;
            if (group == 1) {
                entry(it->first, it->second);
                out_ += SET_ITEM;
                ++it;
                continue;
            }
            out_ += MARK;
            for (std::size_t n = 0; n < group; ++n, ++it)
                entry(it->first, it->second);
            out_ += SET_ITEMS;
        }
        out_ += STOP;
        return std::move(out_);
    }

  private:
    void text(std::string_view value) {
        if (value.size() < 256) {
            out_ += SHORT_TEXT;
            bytes::put_u8(out_, static_cast<std::uint8_t>(value.size()));
        } else {
            out_ += LONG_TEXT;
            bytes::put_u32le(out_, static_cast<std::uint32_t>(value.size()));
        }
        out_ += value;
    }

    std::uint32_t store() {
        const std::uint32_t number = next_memo_++;
        if (number < 256) {
            out_ += STORE;
            bytes::put_u8(out_, static_cast<std::uint8_t>(number));
        } else {
            out_ += LONG_STORE;
            bytes::put_u32le(out_, number);
        }
        return number;
    }

    void fetch(std::uint32_t number) {
        if (number < 256) {
            out_ += FETCH;
            bytes::put_u8(out_, static_cast<std::uint8_t>(number));
        } else {
            out_ += LONG_FETCH;
            bytes::put_u32le(out_, number);
        }
    }

    // Ids and protocol codes: in full and stored the first time, fetched afterwards. Texts
    // shorter than two bytes are always written in full. The memo number, when there is one.
    std::optional<std::uint32_t> shared_text(const std::string& value, bool remember = true) {
        if (value.size() < 2) {
            text(value);
            return std::nullopt;
        }
        if (const auto known = shared_.find(value); known != shared_.end()) {
            fetch(known->second);
            return known->second;
        }
        text(value);
        const std::uint32_t number = store();
        if (remember)
            shared_[value] = number;
        return number;
    }

    void entry(const std::string& key, const IndexEntry& value) {
        // Keys are unique, so the key's own memo number is all the first field needs; only the
        // protocol codes (and an id that differs from its key) go through the memo table.
        const auto key_memo = shared_text(key, false);
        out_ += MARK;
        if (key_memo && value.clientid == key)
            fetch(*key_memo);
        else
            shared_text(value.clientid);
        text(value.fullname);
        text(value.xguid);
        out_ += EMPTY_LIST;
        if (!value.protocols.empty()) {
            store();
            if (value.protocols.size() == 1) {
                shared_text(value.protocols.front());
                out_ += APPEND;
            } else {
                out_ += MARK;
                for (const auto& code : value.protocols)
                    shared_text(code);
                out_ += APPENDS;
            }
        }
        out_ += RECORD;
        store();
    }

    std::string out_;
    std::uint32_t next_memo_ = 1;
    std::map<std::string, std::uint32_t> shared_;
};

// The decoder keeps every item it makes in one arena and refers to them by position, so that a
// memo fetch shares the item as the writer meant and an item that contains itself costs nothing.
enum class Kind { text, list, record, mapping };

struct Item {
    Kind kind;
    std::string_view text;          // text: a view into the input
    std::vector<std::size_t> items; // list and record: elements; mapping: key, value, key, ...
};

constexpr std::size_t MARK_ON_STACK = static_cast<std::size_t>(-1);
// Bytes a decoded text may cost at most per byte of input, and the cost of each text beyond its
// characters.
constexpr std::size_t COPY_FACTOR = 64;
constexpr std::size_t COPY_OVERHEAD = 32;

class Decoder {
  public:
    explicit Decoder(std::string_view bytes) : in_(bytes) {}

    DecodedIndex run() {
        std::optional<std::size_t> result;
        while (!result && error_.empty()) {
            if (pos_ == in_.size())
                return fail("missing stop code");
            result = step(static_cast<char>(in_[pos_++]));
        }
        if (!error_.empty())
            return {std::nullopt, error_};
        return convert(*result);
    }

  private:
    // Runs one code; the result item once the stop code is reached.
    std::optional<std::size_t> step(char code) {
        switch (code) {
        case MARK:
            stack_.push_back(MARK_ON_STACK);
            break;
        case STOP:
            if (const auto top = peek())
                return *top;
            break;
        case LONG_TEXT:
            push_text(operand(4));
            break;
        case SHORT_TEXT:
            push_text(operand(1));
            break;
        case EMPTY_LIST:
            push_new(Kind::list);
            break;
        case EMPTY_MAPPING:
            push_new(Kind::mapping);
            break;
        case APPEND:
            append(pop_item());
            break;
        case APPENDS:
            append_many(pop_to_mark());
            break;
        case FETCH:
            fetch(operand(1));
            break;
        case LONG_FETCH:
            fetch(operand(4));
            break;
        case STORE:
            store(operand(1));
            break;
        case LONG_STORE:
            store(operand(4));
            break;
        case SET_ITEM:
            set_item();
            break;
        case RECORD:
            make_record(pop_to_mark());
            break;
        case SET_ITEMS:
            set_items(pop_to_mark());
            break;
        default:
            fail("unknown code " + std::to_string(static_cast<unsigned char>(code)) + " at byte " +
                 std::to_string(pos_ - 1));
        }
        return std::nullopt;
    }

    DecodedIndex fail(const std::string& why) {
        if (error_.empty())
            error_ = why;
        return {std::nullopt, error_};
    }

    std::optional<std::uint32_t> operand(std::size_t width) {
        const auto value = width == 1 ? std::optional<std::uint32_t>(bytes::u8(in_, pos_))
                                      : bytes::u32le(in_, pos_);
        if (!value) {
            fail("operand runs past the end");
            return std::nullopt;
        }
        pos_ += width;
        return value;
    }

    std::optional<std::size_t> peek() {
        if (stack_.empty() || stack_.back() == MARK_ON_STACK) {
            fail("stack underflow at byte " + std::to_string(pos_ - 1));
            return std::nullopt;
        }
        return stack_.back();
    }

    std::optional<std::size_t> pop_item() {
        const auto top = peek();
        if (top)
            stack_.pop_back();
        return top;
    }

    std::optional<std::vector<std::size_t>> pop_to_mark() {
        std::size_t at = stack_.size();
        while (at > 0 && stack_[at - 1] != MARK_ON_STACK)
            --at;
        if (at == 0) {
            fail("no mark on the stack at byte " + std::to_string(pos_ - 1));
            return std::nullopt;
        }
        std::vector<std::size_t> items(stack_.begin() + static_cast<std::ptrdiff_t>(at),
                                       stack_.end());
        stack_.resize(at - 1);
        return items;
    }

    // The item on top when it is of `kind`.
    Item* top_of(Kind kind) {
        const auto top = peek();
        if (!top)
            return nullptr;
        if (items_[*top].kind != kind) {
            fail("wrong kind of item on the stack at byte " + std::to_string(pos_ - 1));
            return nullptr;
        }
        return &items_[*top];
    }

    void push_new(Kind kind) {
        items_.push_back(Item{kind, {}, {}});
        stack_.push_back(items_.size() - 1);
    }

    void push_text(std::optional<std::uint32_t> length) {
        if (!length)
            return;
        if (*length > in_.size() - pos_) {
            fail("text runs past the end");
            return;
        }
        items_.push_back(Item{Kind::text, in_.substr(pos_, *length), {}});
        stack_.push_back(items_.size() - 1);
        pos_ += *length;
    }

    void append(std::optional<std::size_t> item) {
        if (!item)
            return;
        if (Item* list = top_of(Kind::list))
            list->items.push_back(*item);
    }

    void append_many(std::optional<std::vector<std::size_t>> items) {
        if (!items)
            return;
        if (Item* list = top_of(Kind::list))
            list->items.insert(list->items.end(), items->begin(), items->end());
    }

    void fetch(std::optional<std::uint32_t> number) {
        if (!number)
            return;
        const auto found = memo_.find(*number);
        if (found == memo_.end()) {
            fail("fetch of unset memo " + std::to_string(*number));
            return;
        }
        stack_.push_back(found->second);
    }

    void store(std::optional<std::uint32_t> number) {
        if (!number)
            return;
        if (const auto top = peek())
            memo_[*number] = *top;
    }

    void set_item() {
        const auto value = pop_item();
        const auto key = value ? pop_item() : std::nullopt;
        if (!key)
            return;
        if (Item* mapping = top_of(Kind::mapping))
            mapping->items.insert(mapping->items.end(), {*key, *value});
    }

    void make_record(std::optional<std::vector<std::size_t>> items) {
        if (!items)
            return;
        items_.push_back(Item{Kind::record, {}, std::move(*items)});
        stack_.push_back(items_.size() - 1);
    }

    void set_items(std::optional<std::vector<std::size_t>> items) {
        if (!items)
            return;
        if (items->size() % 2 != 0) {
            fail("key without a value at byte " + std::to_string(pos_ - 1));
            return;
        }
        if (Item* mapping = top_of(Kind::mapping))
            mapping->items.insert(mapping->items.end(), items->begin(), items->end());
    }

    const Item* text_item(std::size_t at) const {
        return items_[at].kind == Kind::text ? &items_[at] : nullptr;
    }

    bool is_sequence(std::size_t at) const {
        return items_[at].kind == Kind::list || items_[at].kind == Kind::record;
    }

    // Shared items may be reached many times over; copying them out may cost no more than a
    // fixed multiple of the input, so a small file can never ask for unbounded memory.
    bool spend(std::string_view text) {
        const std::size_t cost = text.size() + COPY_OVERHEAD;
        if (cost > budget_) {
            fail("the index refers to its items too often");
            return false;
        }
        budget_ -= cost;
        return true;
    }

    // The result must be a mapping from texts to four fields: three texts and a list of texts.
    DecodedIndex convert(std::size_t root) {
        if (items_[root].kind != Kind::mapping)
            return fail("the index is not a mapping");
        budget_ = COPY_FACTOR * in_.size() + COPY_OVERHEAD * 64;
        ClientIndex index;
        const auto& pairs = items_[root].items;
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            const Item* key = text_item(pairs[i]);
            const std::size_t value = pairs[i + 1];
            if (!key || !is_sequence(value) || items_[value].items.size() != 4)
                return fail("an index entry is not a client id with four fields");
            const auto& fields = items_[value].items;
            const Item* id = text_item(fields[0]);
            const Item* name = text_item(fields[1]);
            const Item* guid = text_item(fields[2]);
            if (!id || !name || !guid || !is_sequence(fields[3]))
                return fail("an index entry has fields of the wrong kind");
            if (!spend(key->text) || !spend(id->text) || !spend(name->text) || !spend(guid->text))
                return {std::nullopt, error_};
            IndexEntry entry{
                std::string(id->text), std::string(name->text), std::string(guid->text), {}};
            for (const std::size_t code : items_[fields[3]].items) {
                const Item* text = text_item(code);
                if (!text)
                    return fail("a protocol class is not a text");
                if (!spend(text->text))
                    return {std::nullopt, error_};
                entry.protocols.emplace_back(text->text);
            }
            // The writer emits keys in order, so the end is nearly always the right place.
            index.insert_or_assign(index.end(), std::string(key->text), std::move(entry));
        }
        return {std::move(index), {}};
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<Item> items_;
    std::vector<std::size_t> stack_;
    std::unordered_map<std::uint32_t, std::size_t> memo_;
    std::string error_;
    std::size_t budget_ = 0;
};

} // namespace

std::string encode_index(const ClientIndex& index) { return Encoder().encode(index); }

DecodedIndex decode_index(std::string_view bytes) { return Decoder(bytes).run(); }

} // namespace clients
