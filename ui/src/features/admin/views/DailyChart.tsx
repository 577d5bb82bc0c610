import type { DayBucket } from "../usage-stats";

const BAR_WIDTH = 200;

// One line per day: the label, a bar scaled to the busiest day, the tokens
// and the cost. Drawn as SVG, which needs no chart library for seven bars.
export function DailyChart({ days }: { days: readonly DayBucket[] }) {
  const most = Math.max(1, ...days.map((d) => d.tokens));
  return (
    <div className="zl-admin-chart">
      {days.map((day) => {
        const share = (day.tokens / most) * 100;
        return (
          <div key={day.date} className="zl-admin-chart-line">
            <span className="zl-admin-chart-date">{day.date}</span>
            <svg
              width={BAR_WIDTH}
              height={10}
              role="img"
              aria-label={`${day.date}: ${share.toFixed(0)}%`}
            >
              <rect width={BAR_WIDTH} height={10} rx={3} className="zl-admin-chart-track" />
              <rect
                width={(BAR_WIDTH * share) / 100}
                height={10}
                rx={3}
                className="zl-admin-chart-bar"
              />
            </svg>
            <span>{day.tokens > 1000 ? `${(day.tokens / 1000).toFixed(1)}K` : day.tokens}</span>
            <span>${day.cost.toFixed(2)}</span>
          </div>
        );
      })}
    </div>
  );
}
