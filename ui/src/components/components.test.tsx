import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, test, vi } from "vitest";
import { Badge, Button, Input, Modal, PageHeader, Select, Toggle } from ".";

describe("Modal", () => {
  function Harness({ onClose }: { onClose?: () => void }) {
    const [open, setOpen] = useState(true);
    return (
      <>
        <button>outside</button>
        <Modal
          open={open}
          title="Add Link"
          onClose={() => {
            onClose?.();
            setOpen(false);
          }}
          footer={<Button>Done</Button>}
        >
          <input aria-label="Title" />
        </Modal>
      </>
    );
  }

  test("Escape closes it and the page behind stops scrolling while open", async () => {
    render(<Harness />);
    expect(screen.getByRole("dialog", { name: "Add Link" })).toBeTruthy();
    expect(document.body.style.overflow).toBe("hidden");
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.body.style.overflow).toBe("");
  });

  test("a click on the backdrop closes it; a click inside does not", () => {
    const onClose = vi.fn();
    render(<Harness onClose={onClose} />);
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole("dialog").parentElement!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test("Tab stays inside the dialog", async () => {
    render(<Harness />);
    const dialog = screen.getByRole("dialog");
    for (let i = 0; i < 5; i++) {
      await userEvent.tab();
      expect(dialog.contains(document.activeElement)).toBe(true);
    }
    await userEvent.tab({ shift: true });
    expect(dialog.contains(document.activeElement)).toBe(true);
  });
});

test("inputs and selects are labelled; an error replaces the hint", () => {
  render(
    <>
      <Input label="Gateway URL" hint="The URL" error="Required" />
      <Select
        label="Theme"
        placeholder="Pick one"
        value=""
        onChange={() => {}}
        options={[{ value: "light", label: "Light" }]}
      />
    </>,
  );
  const input = screen.getByLabelText("Gateway URL");
  expect(input.getAttribute("aria-invalid")).toBe("true");
  expect(screen.getByText("Required")).toBeTruthy();
  expect(screen.queryByText("The URL")).toBeNull();
  const select = screen.getByLabelText("Theme") as HTMLSelectElement;
  expect(select.options[0]).toMatchObject({ text: "Pick one", disabled: true });
});

test("a loading button is disabled; a toggle is a switch", async () => {
  const onChange = vi.fn();
  render(
    <>
      <Button loading>Save</Button>
      <Toggle label="Enabled" checked={false} onChange={onChange} />
    </>,
  );
  expect((screen.getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);
  await userEvent.click(screen.getByRole("switch"));
  expect(onChange).toHaveBeenCalledWith(true);
});

test("a page header names the view; an empty line leaves no paragraph behind", () => {
  const { container, rerender } = render(
    <PageHeader title="Brief" line="Weekly digest" marks={<Badge variant="info">sequential</Badge>}>
      <Button>Run</Button>
    </PageHeader>,
  );
  const heading = screen.getByRole("heading", { name: "Brief" });
  expect(heading.parentElement!.textContent).toBe("Briefsequential");
  expect(screen.getByText("Weekly digest").tagName).toBe("P");
  expect(screen.getByRole("button", { name: "Run" })).toBeTruthy();

  rerender(<PageHeader title="Brief" line="" />);
  expect(container.querySelector("p")).toBeNull();
  expect(container.textContent).toBe("Brief");
});
