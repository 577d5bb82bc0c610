import { describe, expect, it } from "vitest";
import { StreamReader } from "./stream-reader";

const enc = new TextEncoder();
const event = (text: string) =>
  `data: ${JSON.stringify({ choices: [{ delta: { content: text } }] })}\n`;

function read(pieces: (string | Uint8Array)[]): string[] {
  const out: string[] = [];
  const reader = new StreamReader(
    (t) => out.push(t),
    (failure) => out.push(`error: ${failure}`),
  );
  for (const p of pieces) reader.push(typeof p === "string" ? enc.encode(p) : p);
  reader.finish();
  return out;
}

describe("StreamReader", () => {
  const euro = enc.encode(event("€ ok")); // "€" is three bytes
  const euroAt = euro.indexOf(0xe2);
  const whole = event("Hello") + event(" world");

  it.each<[string, (string | Uint8Array)[], string[]]>([
    ["one piece, two events", [whole], ["Hello", " world"]],
    ["a line split across pieces", [whole.slice(0, 17), whole.slice(17)], ["Hello", " world"]],
    ["split at every byte", whole.split(""), ["Hello", " world"]],
    ["a multi-byte character split", [euro.slice(0, euroAt + 1), euro.slice(euroAt + 1)], ["€ ok"]],
    [
      "[DONE] mid-piece skips the rest of that piece",
      [event("a") + "data: [DONE]\n" + event("lost")],
      ["a"],
    ],
    [
      "text in a later piece after [DONE] still counts",
      [event("a") + "data: [DONE]\n", event("b")],
      ["a", "b"],
    ],
    ["data:[DONE] without the space is not the end marker", ["data:[DONE]\n" + event("x")], ["x"]],
    ["CRLF line ends", [whole.replaceAll("\n", "\r\n")], ["Hello", " world"]],
    ["invalid JSON is skipped", ["data: {nope\n" + event("y")], ["y"]],
    [
      "SSE fields, comments and blank lines ignored",
      [": ping\nevent: x\nid: 3\n\n" + event("z")],
      ["z"],
    ],
    [
      "empty, null and missing deltas give nothing",
      [
        'data: {"choices":[{"delta":{"content":""}}]}\ndata: {"choices":[{"delta":{}}]}\ndata: null\ndata: {"choices":[]}\n',
      ],
      [],
    ],
    [
      "an error event after text is handed on as a failure",
      [event("sit amet,") + 'data: {"error":{"message":"ended early","type":"upstream_error"}}\n'],
      ["sit amet,", "error: ended early"],
    ],
    [
      "an error given as text, or with no message; a null error is none",
      ['data: {"error":"quota"}\ndata: {"error":{}}\ndata: {"error":null}\n'],
      ["error: quota", "error: The stream ended with an error."],
    ],
    ["an unterminated last line is dropped", [event("a") + event("b").trimEnd()], ["a"]],
  ])("%s", (_name, pieces, expected) => {
    expect(read(pieces)).toEqual(expected);
  });
});
