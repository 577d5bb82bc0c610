import { describe, expect, it } from "vitest";
import { mailDocument } from "./mail-html";

const hostile = `<p onclick="alert(1)">Hi</p><script>alert(2)</script>
<a href="javascript:alert(3)">bad</a><a href="https://example.com/x">good</a>
<img src="https://tracker.example/pixel.gif"><img src="data:image/png;base64,AAAA">
<iframe src="https://evil.example"></iframe><form action="https://evil.example"><input></form>
<object data="x.swf"></object>`;

describe("mail HTML", () => {
  it("removes active content and holds back remote images", () => {
    const { html, blockedImages } = mailDocument(hostile, false);
    const body = html.slice(html.indexOf("<body>"));
    for (const gone of [
      "onclick",
      "<script",
      "javascript:",
      "tracker.example",
      "<iframe",
      "<form",
      "<input",
      "<object",
    ])
      expect(body).not.toContain(gone);
    expect(body).toContain('href="https://example.com/x"');
    expect(body).toContain("data:image/png");
    expect(blockedImages).toBe(1);
    expect(html).toContain("default-src 'none'; img-src data: cid:;");
  });

  it("lets remote images load once the reader asks", () => {
    const { html, blockedImages } = mailDocument(hostile, true);
    expect(blockedImages).toBe(0);
    expect(html).toContain("https://tracker.example/pixel.gif");
    expect(html).toContain("img-src data: cid: http: https:;");
  });
});
