import { Select } from "../../../components";
import {
  FREQUENCIES,
  clockError,
  customDaysText,
  scheduleDayText,
  type ClockFields,
  type ScheduleDay,
} from "../schedule";

export interface ScheduleForm extends ClockFields {
  frequency: string;
}

/** The schedule row: frequency, "at", hour ":" minute, AM/PM, with what it means below. */
export function ScheduleRow({
  form,
  day,
  kept,
  cron,
  onChange,
}: {
  form: ScheduleForm;
  day: ScheduleDay;
  kept: string | null;
  cron: string;
  onChange(changes: Partial<ScheduleForm>): void;
}) {
  const problem = clockError(form);
  const dayText = scheduleDayText(form.frequency, day);
  return (
    <div>
      <span className="zl-ed-label">Schedule</span>
      <div className="zl-ed-schedule">
        <Select
          aria-label="Frequency"
          options={FREQUENCIES.map(({ value, label }) => ({ value, label }))}
          value={form.frequency}
          onChange={(e) => onChange({ frequency: e.target.value })}
        />
        <span>at</span>
        <input
          aria-label="Hour"
          className="zl-input"
          value={form.scheduleHour}
          onChange={(e) => onChange({ scheduleHour: e.target.value })}
        />
        <span>:</span>
        <input
          aria-label="Minute"
          className="zl-input"
          value={form.scheduleMinute}
          onChange={(e) => onChange({ scheduleMinute: e.target.value })}
        />
        <Select
          aria-label="AM or PM"
          options={[
            { value: "AM", label: "AM" },
            { value: "PM", label: "PM" },
          ]}
          value={form.schedulePeriod}
          onChange={(e) => onChange({ schedulePeriod: e.target.value })}
        />
      </div>
      {problem && (
        <p className="zl-ed-error" role="alert">
          {problem}
        </p>
      )}
      {dayText && <p className="zl-ed-line">{dayText}</p>}
      {kept && form.frequency === "every-day" && (
        <p className="zl-ed-line">Custom days kept: {customDaysText(kept)}</p>
      )}
      <p className="zl-ed-line">Cron: {cron}</p>
    </div>
  );
}
